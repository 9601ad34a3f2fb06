// The game's window: an SDL2 window with a GL 3.3 core (GLES 3.0 on phones) context, resizable
// and high-DPI aware, F11 for fullscreen, and the source of the engine's input events.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Painter2D.h"
#include "engine/render/WindowInput.h"

struct SDL_Window;

namespace eng {

class Engine;

struct WindowConfig {
    std::string title = "hoops";
    int width = 480;  // in the display's points; the drawable may have more pixels
    int height = 800;
    bool vsync = true;
    int msaaSamples = 4;         // not on a software renderer
    std::filesystem::path icon;  // a PNG for the title bar and the task switcher; none if empty
};

class Window {
  public:
    // None, with `error` saying why (no display, no GL 3.3), when it cannot open.
    static std::unique_ptr<Window> open(const WindowConfig& config, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the GL drawable in pixels: the engine's screen size.
    glm::ivec2 drawableSize() const;
    // Feeds the events since the last call into the engine's input and follows the window's
    // size. Answers false once the window has been closed. Without `feedInput` the events move
    // nothing in the game and the screen keeps its size (a replay plays its own input).
    bool pumpEvents(Engine& engine, bool feedInput = true);
    // The window was asked to close (not only Escape while input is not fed).
    bool closeAsked() const { return closeAsked_; }
    void swap();
    void toggleFullscreen();
    // Gives the window a drawable of `size` pixels (a replay recorded on another screen is
    // shown whole); false in full screen, which keeps its size.
    bool setDrawableSize(glm::ivec2 size);
    // The GL draws on the CPU (Mesa's llvmpipe on a machine without a GPU, a virtual display).
    bool softwareRenderer() const { return software_; }
    // The window shows the icon it was asked for.
    bool hasIcon() const { return icon_; }
    // Whether swapping waits for the display (false where the driver cannot).
    bool vsync() const { return vsync_; }
    void setVsync(bool on);

    // Typing reaches the game only while text input is on; on a phone it shows the keyboard.
    // `field` (screen pixels, origin top-left) is where the platform puts its candidate
    // window. A desktop window starts with it on.
    void setTextInput(bool on, const std::optional<Rect>& field = std::nullopt);

    // The frame drawn so far (the back buffer): rows top to bottom, RGBA, opaque.
    std::vector<std::uint8_t> readPixels() const;
    // Writes the frame drawn so far as a PNG.
    bool saveScreenshot(const std::filesystem::path& file, std::string& error) const;

  private:
    Window() = default;
    // The stages of open after SDL's video has started: the window and its GL context (the
    // best the driver offers of those asked for), whether they are there and new enough (false
    // with `error` saying why), the icon.
    void createWindowAndContext(const WindowConfig& config);
    bool checkContext(std::string& error) const;
    void setIcon(const std::filesystem::path& file);
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
    bool software_ = false;
    bool icon_ = false;
    bool closeAsked_ = false;
    WindowInput input_;
};

}  // namespace eng
