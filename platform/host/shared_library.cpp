// SPDX-License-Identifier: MIT
#include "shared_library.h"

#include <dlfcn.h>

namespace pc {

void *load_shared_library(const char *soname, const char *package, std::string &error) {
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = dlerror();
        error = std::string(soname) + " cannot be loaded (" + (why ? why : "not found") +
                "; it comes with Debian's package " + package + ")";
    }
    return library;
}

void *find_shared_symbol(void *library, const char *name, std::string &error) {
    void *symbol = dlsym(library, name);
    if (!symbol) {
        const char *why = dlerror();
        error = std::string(name) + " is missing from its library (" +
                (why ? why : "no such symbol") + ")";
    }
    return symbol;
}

} // namespace pc
