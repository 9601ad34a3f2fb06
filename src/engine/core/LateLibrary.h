// A shared library opened when the game first needs it rather than at start (libcurl with the
// first request, libnotify with the first reminder): every library linked into the game is
// loaded and relocated before main() runs, and makes each later library's loading (the GL
// driver's among them) slower. Opened once and kept for the rest of the run; its functions are
// looked up by name into pointers typed from the library's own header:
//     decltype(&::notify_init) init = nullptr;
//     eng::LateLibrary lib("libnotify.so.4");
//     lib.find("notify_init", init);
//     if (!lib.ok()) ... lib.error() says which library or function is missing
#pragma once

#include <string>

namespace eng {

class LateLibrary {
  public:
    explicit LateLibrary(const char* soname);

    // Sets `function` to the library's function `name` (null when it is missing).
    template <class F>
    LateLibrary& find(const char* name, F& function) {
        function = reinterpret_cast<F>(symbol(name));
        return *this;
    }
    // The library opened and every function found.
    bool ok() const { return error_.empty(); }
    // What was missing: the library (with the loader's reason) or the first function not found.
    const std::string& error() const { return error_; }

  private:
    void* symbol(const char* name);
    std::string soname_;
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace eng
