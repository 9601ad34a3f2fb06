// Screenshots of the real game under a virtual display, looked at as a player would.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"

namespace {

// An RGBA screenshot and the brightness (0 to 1, as the eye weighs the colours) of its pixels.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    float brightness(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
    }
};

// The last frame of the game run with `args` in a window of `width` x `height`; none (with the
// reason in `error`) when it cannot run here.
std::optional<Picture> screenshot(const std::vector<std::string>& args, int width, int height,
                                  std::string& error) {
    TempDir dir;
    const auto png = dir.path() / "shot.png";
    writeText(dir.path() / "servers.toml", serverSettings());
    std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 " +
                      std::to_string(width + 64) + "x" + std::to_string(height + 64) + "x24' " +
                      shellQuote(HOOPS_BINARY) + " --screen " + std::to_string(width) + "x" +
                      std::to_string(height) + " --data-dir " +
                      shellQuote((dir.path() / "data").string()) + " --settings " +
                      shellQuote((dir.path() / "servers.toml").string());
    for (const auto& a : args) cmd += " " + shellQuote(a);
    cmd += " --screenshot " + shellQuote(png.string()) + " >/dev/null 2>" +
           shellQuote((dir.path() / "err").string());
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(dir.path() / "err");
        error = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return std::nullopt;
    }
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) {
        error = IMG_GetError();
        return std::nullopt;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    Picture p{s->w, s->h, {}};
    p.rgba.resize(static_cast<std::size_t>(s->w) * s->h * 4);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&p.rgba[static_cast<std::size_t>(y) * s->w * 4],
                    static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch,
                    static_cast<std::size_t>(s->w) * 4);
    SDL_FreeSurface(s);
    return p;
}

bool haveVirtualDisplay() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

}  // namespace

TEST(WindowedPictures, ThePauseDialogDimsTheWholeGameTheHelpCardIncluded) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
    TempDir dir;
    writeText(dir.path() / "pause.txt", "0.5 back\n");
    // A window taller than the reference's shape: the dialog's card (420 x 640 in the middle,
    // x 30 to 450, y 180 to 820) leaves the help card at the bottom edge wholly beside it.
    constexpr int kW = 480, kH = 1000;
    std::string error;
    const auto playing = screenshot({"--play", "classic", "--until", "1"}, kW, kH, error);
    ASSERT_TRUE(playing) << error;
    const auto paused = screenshot(
        {"--play", "classic", "--until", "1", "--input", (dir.path() / "pause.txt").string()}, kW,
        kH, error);
    ASSERT_TRUE(paused) << error;
    // Beside the card: the edges of the game, and the help card under it, whose white hand and
    // words are the brightest there. The pause puts the camera back at rest, so the court is
    // compared as a whole; the head-up display is not drawn during a pause: its score strip
    // and its camera buttons with the distance meter (x 405 on, y 690 to 865) are left out.
    float sumBefore = 0, sumPaused = 0;
    int helpCard = 0;
    for (int y = 50; y < kH; y += 2)
        for (int x = 0; x < kW; x += 2) {
            const bool hud = x >= 405 && y >= 690 && y < 865;
            if (hud || !(x < 28 || x >= 452 || y < 178 || y >= 822)) continue;
            sumBefore += playing->brightness(x, y);
            sumPaused += paused->brightness(x, y);
            if (y >= 822 && x >= 90 && x < 390 && playing->brightness(x, y) > 0.9f) {
                ++helpCard;
                EXPECT_LE(paused->brightness(x, y), 0.35f) << "the help card at " << x << "," << y;
            }
        }
    EXPECT_LE(sumPaused, 0.4f * sumBefore) << "the game beside the dialog";
    EXPECT_GT(helpCard, 50) << "the help card's white words are among them";
}
