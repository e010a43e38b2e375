// SPDX-License-Identifier: MIT
// The sound library (SDL2) for the sound device, loaded when the sound
// output is chosen. Only the functions of its audio part that the sound
// device uses are bound.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace pc {

struct SoundLibrary {
    decltype(&::SDL_InitSubSystem) SDL_InitSubSystem;
    decltype(&::SDL_QuitSubSystem) SDL_QuitSubSystem;
    decltype(&::SDL_GetError) SDL_GetError;
    decltype(&::SDL_OpenAudioDevice) SDL_OpenAudioDevice;
    decltype(&::SDL_PauseAudioDevice) SDL_PauseAudioDevice;
    decltype(&::SDL_CloseAudioDevice) SDL_CloseAudioDevice;
    decltype(&::SDL_NewAudioStream) SDL_NewAudioStream;
    decltype(&::SDL_AudioStreamPut) SDL_AudioStreamPut;
    decltype(&::SDL_AudioStreamGet) SDL_AudioStreamGet;
    decltype(&::SDL_AudioStreamAvailable) SDL_AudioStreamAvailable;
    decltype(&::SDL_AudioStreamFlush) SDL_AudioStreamFlush;
    decltype(&::SDL_FreeAudioStream) SDL_FreeAudioStream;
};

// The library, loaded at the first call and kept for the rest of the run;
// nullptr with `error` set when it cannot be loaded.
const SoundLibrary *sound_library(std::string &error);

} // namespace pc
