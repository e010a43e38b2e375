// SPDX-License-Identifier: MIT
#include "sound_library.h"

#include "shared_library.h"

namespace pc {

namespace {

bool bind_all(void *library, SoundLibrary &sdl, std::string &error) {
#define BIND(name) bind_shared_function(library, #name, sdl.name, error)
    return BIND(SDL_InitSubSystem) && BIND(SDL_QuitSubSystem) && BIND(SDL_GetError) &&
           BIND(SDL_OpenAudioDevice) && BIND(SDL_PauseAudioDevice) && BIND(SDL_CloseAudioDevice) &&
           BIND(SDL_NewAudioStream) && BIND(SDL_AudioStreamPut) && BIND(SDL_AudioStreamGet) &&
           BIND(SDL_AudioStreamAvailable) && BIND(SDL_AudioStreamFlush) &&
           BIND(SDL_FreeAudioStream);
#undef BIND
}

} // namespace

const SoundLibrary *sound_library(std::string &error) {
    return load_library_once<SoundLibrary>("the sound library", "libSDL2-2.0.so.0", "libsdl2-2.0-0",
                                           bind_all, error);
}

} // namespace pc
