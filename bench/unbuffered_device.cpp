// SPDX-License-Identifier: MIT
// Preloaded into the player by live_play: SDL's disk driver writes its file
// through stdio, which would hold the device's buffers back until several
// fill a block; the driver's file is made unbuffered, so that each buffer
// reaches the file at the moment the driver takes it from the player.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FILE *unbuffered_if_device(FILE *file, const char *path) {
    const char *device = getenv("SDL_DISKAUDIOFILE");
    if (file && device && strcmp(path, device) == 0) setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

} // namespace

extern "C" FILE *fopen64(const char *path, const char *mode) {
    using Open = FILE *(*)(const char *, const char *);
    static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen64"));
    return unbuffered_if_device(real(path, mode), path);
}

extern "C" FILE *fopen(const char *path, const char *mode) {
    using Open = FILE *(*)(const char *, const char *);
    static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
    return unbuffered_if_device(real(path, mode), path);
}
