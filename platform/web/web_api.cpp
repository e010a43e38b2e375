// SPDX-License-Identifier: MIT
// What the page's scripts call: the song that plays (rendered a little at a
// time, as the audio clock asks) and whole renders for the scripting API.
// A failure leaves its reason for web_error and nothing half made.
#include <emscripten.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/web/playback.h"
#include "tools/song_files/song_file.h"

namespace {

std::unique_ptr<web::Playback> playing;
std::string error;

struct Render {
    std::vector<int16_t> samples;
    std::vector<double> writes; // time, register, value, for each write
    std::string title;
};
Render rendered;

std::vector<uint8_t> bytes_at(const uint8_t *bytes, int length) {
    return std::vector<uint8_t>(bytes, bytes + length);
}

// Each write as three numbers, time, register and value, for the page.
std::vector<double> packed(const std::vector<pc::RegisterWrite> &writes) {
    std::vector<double> numbers;
    numbers.reserve(writes.size() * 3);
    for (const pc::RegisterWrite &write : writes)
        numbers.insert(numbers.end(),
                       {static_cast<double>(write.time), double(write.reg), double(write.value)});
    return numbers;
}
std::vector<double> playing_writes;

template <typename Action> int reporting(Action action) {
    error.clear();
    try {
        action();
        return 1;
    } catch (const songtool::SourceError &e) {
        error = e.message;
    } catch (const std::exception &e) {
        error = e.what();
    }
    return 0;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char *web_error() { return error.c_str(); }

// ---- The song that plays ----

EMSCRIPTEN_KEEPALIVE int web_play_load(const uint8_t *bytes, int length) {
    playing.reset();
    return reporting([&] { playing = web::open_playback(bytes_at(bytes, length)); });
}

// Renders to sample `target`; the samples made stand at web_play_samples.
EMSCRIPTEN_KEEPALIVE int web_play_render_to(double target) {
    if (!playing) return 0;
    return static_cast<int>(playing->render_to(static_cast<uint64_t>(target)).size());
}
EMSCRIPTEN_KEEPALIVE const int16_t *web_play_samples() {
    static const std::vector<int16_t> none;
    return playing ? playing->made().data() : none.data();
}
EMSCRIPTEN_KEEPALIVE int web_play_ended() { return !playing || playing->ended(); }
EMSCRIPTEN_KEEPALIVE double web_play_length() {
    return playing ? static_cast<double>(playing->length()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char *web_play_title() {
    return playing ? playing->title().c_str() : "";
}
EMSCRIPTEN_KEEPALIVE int web_play_key(int character) {
    if (!playing) return 0;
    return reporting([&] { playing->type_key(static_cast<uint8_t>(character)); });
}
// The register writes of the song as it plays now, for the page's meters.
EMSCRIPTEN_KEEPALIVE const double *web_play_writes() {
    playing_writes = playing ? packed(playing->writes()) : std::vector<double>{};
    return playing_writes.data();
}
EMSCRIPTEN_KEEPALIVE int web_play_write_count() {
    return static_cast<int>(playing_writes.size() / 3);
}

// ---- Whole renders ----

EMSCRIPTEN_KEEPALIVE int web_render(const uint8_t *bytes, int length) {
    rendered = Render{};
    return reporting([&] {
        std::unique_ptr<web::Playback> song = web::open_playback(bytes_at(bytes, length));
        rendered.samples = song->render_to(song->length());
        rendered.writes = packed(song->writes());
        rendered.title = song->title();
    });
}
EMSCRIPTEN_KEEPALIVE const int16_t *web_render_samples() { return rendered.samples.data(); }
EMSCRIPTEN_KEEPALIVE int web_render_sample_count() {
    return static_cast<int>(rendered.samples.size());
}
EMSCRIPTEN_KEEPALIVE const double *web_render_writes() { return rendered.writes.data(); }
EMSCRIPTEN_KEEPALIVE int web_render_write_count() {
    return static_cast<int>(rendered.writes.size() / 3);
}
EMSCRIPTEN_KEEPALIVE const char *web_render_title() { return rendered.title.c_str(); }

} // extern "C"
