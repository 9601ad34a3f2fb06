#include "engine/render/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Page.h"
#include "engine/render/Gl.h"

namespace eng {

namespace {

// Rasterisers on the CPU, by the names their drivers give.
bool softwareRendererName(const std::string& name) {
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "SWR", "SwiftShader"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

#if defined(__EMSCRIPTEN__)
// The renderer behind the page's WebGL 2, as the page finds it out.
std::string rendererBeforeContext() {
    return pageText(hoops_page_renderer());
}
#elif defined(__ANDROID__) || defined(HOOPS_GLES)
// A phone has no way to ask before the context exists: its GPU gets the samples.
std::string rendererBeforeContext() {
    return {};
}
#endif

// The context's version as major * 10 + minor.
int glVersion() {
#if defined(__ANDROID__) || defined(HOOPS_GLES)
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major * 10 + minor;
#else
    return epoxy_gl_version();
#endif
}

// Touches stay touches and the mouse stays the mouse; the back key of a phone reaches us as a
// key instead of closing the activity. A phone keeps the screen the way the window was asked for.
void setInputAndOrientationHints(const WindowConfig& config) {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS,
                config.height >= config.width ? "Portrait" : "LandscapeLeft LandscapeRight");
}

std::string noDisplay(const std::string& why) {
    return fmt::format(
        "there is no display to open a window on ({}). Run the game with --headless, or under "
        "a "
        "virtual display: xvfb-run -a hoops ...",
        why);
}

// SDL's video, on a real display; false with `error` saying why when there is none.
bool startVideo(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = noDisplay(SDL_GetError());
        return false;
    }
    // Without X11 or Wayland SDL falls back to drawing nowhere; that is only wanted when asked
    // for by name (SDL_VIDEODRIVER=offscreen renders without any display at all).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = noDisplay("neither X11 nor Wayland answered");
        return false;
    }
    return true;
}

// The context every window is made with: GL 3.3 core (GLES 3.0 on phones), double-buffered,
// with a depth buffer.
void askForGlContext() {
#if defined(__ANDROID__) || defined(HOOPS_GLES)
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error) {
    setInputAndOrientationHints(config);
    if (!startVideo(error)) return nullptr;
    std::unique_ptr<Window> w(new Window());
    askForGlContext();
    w->createWindowAndContext(config);
    if (!w->checkContext(error)) return nullptr;
    w->setVsync(config.vsync);
    if (!config.icon.empty()) w->setIcon(config.icon);
    return w;
}

void Window::createWindowAndContext(const WindowConfig& config) {
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#if defined(__ANDROID__) || defined(HOOPS_GLES)
    // One context for the window's whole life: a phone's surface and a page's canvas lose their
    // only GL context when it is destroyed for another. The renderer is known before the
    // context is made (a browser tells it for a context of its own), so the samples are chosen
    // once; without multisampling only when the driver has no multisampled context.
    const bool software = softwareRendererName(rendererBeforeContext());
    const int attempts[] = {software ? 0 : config.msaaSamples, 0};
    constexpr bool kOneContext = true;
#else
    // First without multisampling, which every driver offers: a rasteriser on the CPU pays for
    // every sample in time and memory (with four, a frame costs about twice as much), so it
    // keeps this context, and so does a driver that has no multisampled one. A GPU gets a
    // window and context with the samples asked for in its place.
    const int attempts[] = {0, config.msaaSamples};
    constexpr bool kOneContext = false;
#endif
    for (int samples : attempts) {
        if (context_ && (kOneContext || software_ || samples == 0)) break;
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        SDL_Window* window =
            SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             config.width, config.height, flags);
        SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) {
            if (window) SDL_DestroyWindow(window);
            continue;
        }
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        window_ = window;
        context_ = context;
        SDL_GL_MakeCurrent(window, context);
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        software_ = softwareRendererName(renderer ? renderer : "");
    }
}

bool Window::checkContext(std::string& error) const {
    if (!window_ || !context_) {
        error = fmt::format("cannot open a window with OpenGL 3.3: {}", SDL_GetError());
        return false;
    }
    if (const int version = glVersion(); version < 30) {
        error =
            fmt::format("the OpenGL driver offers version {}.{}; the game needs 3.3 (or GLES 3.0)",
                        version / 10, version % 10);
        return false;
    }
    return true;
}

void Window::setIcon(const std::filesystem::path& file) {
    if (SDL_Surface* icon = IMG_Load(file.c_str())) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
        icon_ = true;
    } else {
        logWarn("window icon {} not loaded: {}", file.string(), IMG_GetError());
    }
}

// Also runs for a window that open gave up on, hence the null checks. The context goes first, then
// its window, then the subsystem that open started.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // At least 1 on each side, so that setTextInput can divide by it and readPixels has something
    // to read.
    return {std::max(1, w), std::max(1, h)};
}

void Window::setVsync(bool on) {
    // vsync_ records what was achieved: it is true only when vsync was asked for and the driver
    // accepted the interval.
    vsync_ = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0 && on;
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

// Without a field, text input still starts and the rectangle set earlier is left as it was.
void Window::setTextInput(bool on, const std::optional<Rect>& field) {
    if (!on) {
        SDL_StopTextInput();
        return;
    }
    if (field) {
        // The rectangle is in window points, the field in drawable pixels.
        const glm::ivec2 pixels = drawableSize();
        int pw = 1, ph = 1;
        SDL_GetWindowSize(window_, &pw, &ph);
        // With 800 points across 1600 pixels kx is 0.5, so a field at pixel 200 is reported at
        // point 100.
        const float kx = static_cast<float>(pw) / static_cast<float>(pixels.x);
        const float ky = static_cast<float>(ph) / static_cast<float>(pixels.y);
        SDL_Rect r{static_cast<int>(field->x * kx), static_cast<int>(field->y * ky),
                   static_cast<int>(field->w * kx), static_cast<int>(field->h * ky)};
        SDL_SetTextInputRect(&r);
    }
    SDL_StartTextInput();
}

bool Window::setDrawableSize(glm::ivec2 size) {
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    if (drawableSize() == size) return true;
    int pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &pw, &ph);
    const glm::ivec2 drawable = drawableSize();
    // Window units per drawable pixel (a high-density display has more pixels than units).
    const double sx = static_cast<double>(pw) / std::max(1, drawable.x);
    const double sy = static_cast<double>(ph) / std::max(1, drawable.y);
    SDL_SetWindowSize(window_, std::max(1, static_cast<int>(std::lround(size.x * sx))),
                      std::max(1, static_cast<int>(std::lround(size.y * sy))));
    return true;
}

void Window::toggleFullscreen() {
    // SDL's desktop fullscreen flag contains the plain fullscreen bit, so this is true for either
    // kind.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Window::pumpEvents(Engine& engine, bool feedInput) {
    bool open = true;
    const glm::ivec2 size = drawableSize();
    int pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &pw, &ph);
    const glm::vec2 scale(static_cast<float>(size.x) / static_cast<float>(std::max(1, pw)),
                          static_cast<float>(size.y) / static_cast<float>(std::max(1, ph)));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!feedInput && e.type != SDL_QUIT && e.type != SDL_WINDOWEVENT && e.type != SDL_KEYDOWN)
            continue;
        if (!feedInput && e.type == SDL_WINDOWEVENT && e.window.event != SDL_WINDOWEVENT_CLOSE)
            continue;
        if (!feedInput && e.type == SDL_KEYDOWN) {
            // Escape leaves the replay; F11 still turns full screen on and off.
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) open = false;
            if (e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) toggleFullscreen();
            continue;
        }
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                closeAsked_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    open = false;
                    closeAsked_ = true;
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.cancelAll(engine.input());
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                input_.cancelAll(engine.input());
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) {
                    toggleFullscreen();
                    break;
                }
                input_.handle(e, engine.input(), scale, size);
                break;
            default:
                input_.handle(e, engine.input(), scale, size);
                break;
        }
    }
    // The screen follows the drawable: resizes, fullscreen and moves between displays.
    const glm::ivec2 now = drawableSize();
    if (!feedInput) return open;
    if (now.x != engine.screenWidth() || now.y != engine.screenHeight())
        engine.setScreenSize(now.x, now.y);
    return open;
}

// Gives the back buffer as RGBA rows from top to bottom. Call it after drawing and before swap,
// since the back buffer's content is undefined once swapped.
std::vector<std::uint8_t> Window::readPixels() const {
    const glm::ivec2 size = drawableSize();
    const auto row = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(size.y));
    glFinish();
    // Rows are packed without padding, matching the buffer of exactly `row` bytes a line.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom to top.
    std::vector<std::uint8_t> flipped(pixels.size());
    // With a height of 600, row 0 of the result comes from GL row 599.
    for (int y = 0; y < size.y; ++y)
        std::memcpy(flipped.data() + row * static_cast<std::size_t>(y),
                    pixels.data() + row * static_cast<std::size_t>(size.y - 1 - y), row);
    // The frame is opaque whatever alpha the blending left behind.
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return flipped;
}

bool Window::saveScreenshot(const std::filesystem::path& file, std::string& error) const {
    const glm::ivec2 size = drawableSize();
    std::vector<std::uint8_t> pixels = readPixels();
    // The surface borrows the memory of `pixels` and does not free it, so the vector has to
    // outlive the surface.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size.x, size.y, 32,
                                                        size.x * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    if (!ok)
        error = fmt::format("cannot write the screenshot {}: {}", file.string(), IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace eng
