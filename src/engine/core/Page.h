// The browser build's calls into its page (web/library.js). Texts answered are the caller's to
// free with std::free.
#pragma once

#if defined(__EMSCRIPTEN__)
extern "C" {
char* hoops_page_renderer();
void hoops_page_open(const char* url, int mail);
char* hoops_page_share(const char* title, const char* text);
char* hoops_page_notification_permission(int ask);
int hoops_page_notify(const char* title, const char* body);
void hoops_page_store();
void hoops_page_ended(int code);
void hoops_page_abort_fetch(unsigned id);
}

#include <cstdlib>
#include <string>

namespace eng {
// A text from the page, taken over and freed.
inline std::string pageText(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}
}  // namespace eng
#endif
