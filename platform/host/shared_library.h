// SPDX-License-Identifier: MIT
// Libraries that only some outputs need, loaded when such an output is
// chosen rather than when the program starts: a run that makes no sound,
// or writes no sound file, never loads them (nor the dozens of libraries
// that they bring in).
#pragma once

#include <string>

namespace pc {

// Loads the library `soname` as the dynamic linker finds libraries. On
// failure returns nullptr and sets `error`, naming the Debian package
// `package` that provides it.
void *load_shared_library(const char *soname, const char *package, std::string &error);

// The address of `name` in `library`; nullptr with `error` set when it
// has none.
void *find_shared_symbol(void *library, const char *name, std::string &error);

// Binds `function` to the function `name` of `library`; false with `error`
// set when the library has none.
template <typename Function>
bool bind_shared_function(void *library, const char *name, Function &function, std::string &error) {
    function = reinterpret_cast<Function>(find_shared_symbol(library, name, error));
    return function != nullptr;
}

// The functions of a library, loaded and bound by `bind` at the first call
// and kept for the rest of the run (a failure too); nullptr with `error` set
// ("WHAT: why") when the library cannot be loaded.
template <typename Functions>
const Functions *load_library_once(const char *what, const char *soname, const char *package,
                                   bool (*bind)(void *library, Functions &, std::string &error),
                                   std::string &error) {
    static Functions functions;
    static std::string failure;
    static bool loaded = false;
    if (!loaded && failure.empty()) {
        void *library = load_shared_library(soname, package, failure);
        loaded = library && bind(library, functions, failure);
    }
    if (!loaded) error = std::string(what) + ": " + failure;
    return loaded ? &functions : nullptr;
}

} // namespace pc
