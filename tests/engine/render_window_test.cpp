// The window layer: SDL events become the engine's input, the game without a display says
// what to do instead, and the real game under a virtual display writes a screenshot.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <set>

#include "RunGame.h"
#include "TempDir.h"
#include "WindowedLoop.h"
#include "engine/core/Input.h"
#include "engine/render/WindowInput.h"

using namespace eng;

namespace {

SDL_Event mouse(Uint32 type, int x, int y) {
    return windowed::mouseEvent(type, x, y);
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(SDL_Scancode sc, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

}  // namespace

TEST(WindowInput, MouseIsFingerZeroInPixelsFromTheBottomLeft) {
    WindowInput source;
    Input input;
    // A high-DPI window: 240 x 400 points, 480 x 800 pixels.
    const glm::vec2 scale(2, 2);
    const glm::ivec2 size(480, 800);
    source.handle(mouse(SDL_MOUSEBUTTONDOWN, 10, 0), input, scale, size);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).fingerId, 0);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.touch(0).position, glm::vec2(20, 800));  // the top row of the window

    source.handle(mouse(SDL_MOUSEMOTION, 100, 300), input, scale, size);
    input.beginFrame();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.touch(0).position, glm::vec2(200, 200));

    source.handle(mouse(SDL_MOUSEBUTTONUP, 120, 400), input, scale, size);
    input.beginFrame();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.touch(0).position, glm::vec2(240, 0));

    // Moving without a button down, and mouse events made from touches, are no touches.
    source.handle(mouse(SDL_MOUSEMOTION, 5, 5), input, scale, size);
    SDL_Event fromTouch = mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    source.handle(fromTouch, input, scale, size);
    input.beginFrame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST(WindowInput, FingersGetSmallIdsThatAreReused) {
    WindowInput source;
    Input input;
    const glm::vec2 scale(1, 1);
    const glm::ivec2 size(400, 1000);
    const SDL_FingerID a = 0x7f001234, b = 0x7f009999, c = 0x7f00aaaa;
    source.handle(finger(SDL_FINGERDOWN, a, 0.25f, 0.1f), input, scale, size);
    source.handle(finger(SDL_FINGERDOWN, b, 0.5f, 0.5f), input, scale, size);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touch(0).fingerId, 0);
    EXPECT_EQ(input.touch(0).position, glm::vec2(100, 900));
    EXPECT_EQ(input.touch(1).fingerId, 1);

    source.handle(finger(SDL_FINGERUP, a, 0.25f, 0.2f), input, scale, size);
    input.beginFrame();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
    // The first finger's id is free again; the second finger keeps its own.
    source.handle(finger(SDL_FINGERDOWN, c, 1, 1), input, scale, size);
    source.handle(finger(SDL_FINGERMOTION, b, 0.5f, 0.6f), input, scale, size);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touch(0).fingerId, 1);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.touch(1).fingerId, 0);
    EXPECT_EQ(input.touch(1).position, glm::vec2(400, 0));

    // Losing focus cancels whatever is held.
    source.cancelAll(input);
    input.beginFrame();
    for (const Touch& t : input.touches()) EXPECT_EQ(t.phase, TouchPhase::Cancelled);
}

TEST(WindowInput, KeysAndText) {
    WindowInput source;
    Input input;
    auto send = [&](const SDL_Event& e) { source.handle(e, input, {1, 1}, {480, 800}); };
    send(key(SDL_SCANCODE_AC_BACK));
    send(key(SDL_SCANCODE_BACKSPACE));
    send(key(SDL_SCANCODE_BACKSPACE, true));  // held down: it repeats
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "Ş1");
    send(text);
    send(key(SDL_SCANCODE_KP_ENTER));
    input.beginFrame();
    EXPECT_TRUE(input.backPressed());
    EXPECT_EQ(input.backspaces(), 2);
    EXPECT_EQ(input.textTyped(), "Ş1");
    EXPECT_TRUE(input.enterPressed());

    send(key(SDL_SCANCODE_ESCAPE));
    send(key(SDL_SCANCODE_ESCAPE, true));  // a held key is one press
    input.beginFrame();
    EXPECT_TRUE(input.backPressed());
    input.beginFrame();
    EXPECT_FALSE(input.backPressed());
}

TEST(Window, WithoutADisplayTheGameSaysWhatToDo) {
    TempDir dir;
    // No X, no Wayland, and SDL left to pick its usual drivers.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ";
    const std::string cmd = env + shellQuote(HOOPS_BINARY) +
                            " --start-scene Showcase --until 1 2>" +
                            shellQuote((dir.path() / "err").string());
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(dir.path() / "err");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_NE(err.find("xvfb-run"), std::string::npos) << err;
}

TEST(Window, ScreenshotOfTheShowcaseUnderAVirtualDisplay) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed game cannot "
                        "be run here";
    struct Case {
        std::vector<std::string> screen;
        int w, h;
    } cases[] = {{{}, 480, 800}, {{"--screen", "360x640"}, 360, 640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        TempDir dir;
        const auto png = dir.path() / "shot.png";
        std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1024x1024x24' " +
                          shellQuote(HOOPS_BINARY) +
                          " --start-scene Showcase --until 1 --screenshot " +
                          shellQuote(png.string());
        for (const auto& a : c.screen) cmd += " " + a;
        cmd += " 2>" + shellQuote((dir.path() / "err").string());
        const int status = std::system(cmd.c_str());
        std::ifstream in(dir.path() / "err");
        const std::string err((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        ASSERT_EQ(WEXITSTATUS(status), 0) << err;
        // Without a sound card the game says so once, in its own words; ALSA says nothing.
        EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;

        SDL_Surface* loaded = IMG_Load(png.c_str());
        ASSERT_TRUE(loaded) << IMG_GetError();
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        EXPECT_EQ(s->w, c.w);
        EXPECT_EQ(s->h, c.h);
        // A drawn court, hoop, ball and HUD has thousands of colours; a blank or failed frame
        // has a handful.
        std::set<std::uint32_t> colours;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
            colours.insert(row, row + s->w);
        }
        SDL_FreeSurface(s);
        EXPECT_GT(colours.size(), 2000u);
    }
}

TEST(Window, TheGameWindowShowsTheGameIcon) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run or xprop is not installed (Debian packages xvfb, x11-utils)";
    TempDir dir;
    // The X server's own record of the window: _NET_WM_ICON starts with the icon's width and
    // height. Asked until the window has it (a window just made answers "not found" for a
    // moment; on a loaded machine the software GL can take half a minute to open it), then the
    // game is stopped.
    writeText(dir.path() / "servers.toml", serverSettings());
    const std::string game = shellQuote(HOOPS_BINARY) + " --until 120 --data-dir " +
                             shellQuote((dir.path() / "data").string()) + " --settings " +
                             shellQuote((dir.path() / "servers.toml").string()) + " 2>/dev/null";
    const std::string probe =
        "for i in $(seq 900); do xprop -name hoops -notype 32c _NET_WM_ICON 2>/dev/null | head -c "
        "40 > " +
        shellQuote((dir.path() / "icon").string()) + "; grep -q 'ICON = ' " +
        shellQuote((dir.path() / "icon").string()) + " && break; sleep 0.1; done";
    const std::string cmd =
        "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1024x1024x24' sh -c " +
        shellQuote(game + " & game=$!; " + probe + "; kill $game; wait $game") + " >/dev/null 2>&1";
    std::system(cmd.c_str());
    std::ifstream in(dir.path() / "icon");
    const std::string icon((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(icon.rfind("_NET_WM_ICON = 128, 128,", 0), 0u) << icon;
}
