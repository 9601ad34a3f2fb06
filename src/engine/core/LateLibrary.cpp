#include "engine/core/LateLibrary.h"

#include <dlfcn.h>

namespace eng {

LateLibrary::LateLibrary(const char* soname) : soname_(soname) {
#if defined(__EMSCRIPTEN__)
    // A page has no shared libraries to open (and dlopen there stops the program).
    error_ = soname_ + " is not installed: a browser opens no shared libraries";
    return;
#endif
    // Kept open for the rest of the run: the functions found in it stay valid.
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = soname_ + " is not installed" + (why ? std::string(": ") + why : std::string());
    }
}

void* LateLibrary::symbol(const char* name) {
    if (!handle_) return nullptr;
    void* found = dlsym(handle_, name);
    if (!found && error_.empty()) error_ = soname_ + " has no function " + name;
    return found;
}

}  // namespace eng
