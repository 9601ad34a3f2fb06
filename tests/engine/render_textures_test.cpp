// Textures decoded from real PNG and JPEG files: sizes and pixels, corrupt and oversize
// images refused with a log line naming them, and the cache by resource path.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture.h"

using namespace eng;

namespace {

// A w x h image whose pixel (x, y) is (x, y, 200, 255), written by SDL2_image.
std::vector<std::uint8_t> encode(int w, int h, bool jpeg, const std::filesystem::path& file) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 200;
            p[3] = 255;
        }
    const int rc = jpeg ? IMG_SaveJPG(s, file.c_str(), 95) : IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    EXPECT_EQ(rc, 0) << IMG_GetError();
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TexturePtr decodeLogged(const std::vector<std::uint8_t>& bytes, const std::string& what,
                        std::string& log, std::int64_t maxPixels = Texture::kMaxPixels) {
    testing::internal::CaptureStderr();
    TexturePtr t = Texture::decode(bytes.data(), bytes.size(), what, maxPixels);
    log = testing::internal::GetCapturedStderr();
    return t;
}

}  // namespace

TEST(Texture, DecodesPngAndJpegWithTheirSizeAndPixels) {
    TempDir dir;
    for (bool jpeg : {false, true}) {
        SCOPED_TRACE(jpeg ? "jpeg" : "png");
        const auto bytes = encode(37, 21, jpeg, dir.path() / (jpeg ? "a.jpg" : "a.png"));
        TexturePtr t = Texture::decode(bytes.data(), bytes.size(), "fixture");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), 37);
        EXPECT_EQ(t->height(), 21);
        ASSERT_EQ(t->pixels().size(), 37u * 21u * 4u);
        // Rows top to bottom, RGBA: pixel (30, 20) holds (30, 20, 200, 255); JPEG is lossy.
        const std::uint8_t* p = &t->pixels()[(20 * 37 + 30) * 4];
        const int tolerance = jpeg ? 8 : 0;
        EXPECT_NEAR(p[0], 30, tolerance);
        EXPECT_NEAR(p[1], 20, tolerance);
        EXPECT_NEAR(p[2], 200, tolerance);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(Texture, CorruptImagesAreRefusedWithTheirName) {
    TempDir dir;
    const auto png = encode(64, 64, false, dir.path() / "a.png");
    std::vector<std::uint8_t> truncated(png.begin(),
                                        png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    std::vector<std::uint8_t> scrambled = png;
    for (std::size_t i = 40; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
    const std::string text = "<html>not found</html>";
    const std::vector<std::uint8_t> html(text.begin(), text.end());
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {{"truncated.png", truncated},
                                                                       {"scrambled.png", scrambled},
                                                                       {"page.png", html},
                                                                       {"empty.png", {}}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string log;
        EXPECT_FALSE(decodeLogged(bytes, name, log));
        EXPECT_NE(log.find(name), std::string::npos) << log;
    }
}

TEST(Texture, OversizeImagesAreRefusedBeforeDecoding) {
    TempDir dir;
    // A real 64 x 64 image fits the default limit and not a limit one pixel smaller.
    for (bool jpeg : {false, true}) {
        const auto bytes = encode(64, 64, jpeg, dir.path() / (jpeg ? "b.jpg" : "b.png"));
        std::string log;
        EXPECT_TRUE(decodeLogged(bytes, "small", log));
        EXPECT_FALSE(decodeLogged(bytes, "limited", log, 64 * 64 - 1));
        EXPECT_NE(log.find("'limited' is refused"), std::string::npos) << log;
    }
    // A header that claims 5000 x 5000 (100 MB of pixels) is refused from the header alone:
    // the message is the size refusal, not a decoding failure.
    auto header = encode(1, 1, false, dir.path() / "c.png");
    const std::uint8_t size[8] = {0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88};
    std::copy(size, size + 8, header.begin() + 16);
    std::string log;
    EXPECT_FALSE(decodeLogged(header, "flag.png", log));
    EXPECT_NE(log.find("'flag.png' is refused: 5000 x 5000"), std::string::npos) << log;
}

TEST(TextureCache, LoadsByPathOnceAndAnswersNoneForMissingOrCorrupt) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Ball");
    encode(16, 8, false, dir.path() / "Ball" / "1.png");
    std::ofstream(dir.path() / "Ball" / "2.png") << "garbage";
    Resources resources(dir.path());
    TextureCache cache(resources);

    TexturePtr a = cache.load("Ball/1");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width(), 16);
    EXPECT_EQ(a->height(), 8);
    EXPECT_EQ(a->name(), "Ball/1");
    EXPECT_EQ(cache.load("Ball/1"), a);  // decoded once, shared

    EXPECT_FALSE(cache.load("Ball/3"));
    EXPECT_FALSE(cache.load("Ball/2"));
    EXPECT_FALSE(cache.load("../outside"));
    // Answers are remembered: a later file under the same path is not picked up.
    encode(4, 4, false, dir.path() / "Ball" / "3.png");
    EXPECT_FALSE(cache.load("Ball/3"));
}

TEST(TextureCache, AWindowsCacheDecodesWhenThePixelsAreFirstNeeded) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Ball");
    encode(16, 8, false, dir.path() / "Ball" / "1.png");
    // A good header over a body that does not decode.
    auto header = encode(12, 6, false, dir.path() / "Ball" / "2.png");
    header.resize(40);
    std::ofstream(dir.path() / "Ball" / "2.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()),
               static_cast<std::streamsize>(header.size()));
    std::ofstream(dir.path() / "Ball" / "3.png") << "garbage";
    Resources resources(dir.path());
    TextureCache cache(resources, true);

    TexturePtr a = cache.load("Ball/1");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width(), 16);
    EXPECT_EQ(a->height(), 8);
    EXPECT_FALSE(a->pixelsResident()) << "nothing decoded before the pixels are asked for";
    ASSERT_EQ(a->pixels().size(), 16u * 8u * 4u);
    EXPECT_EQ(a->pixels()[(5 * 16 + 3) * 4 + 0], 3);  // pixel (3, 5) is (3, 5, 200)
    EXPECT_EQ(a->pixels()[(5 * 16 + 3) * 4 + 1], 5);

    // The size is the header's; the body's fault shows when the pixels are asked for.
    testing::internal::CaptureStderr();
    TexturePtr b = cache.load("Ball/2");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width(), 12);
    EXPECT_TRUE(b->pixels().empty());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("'Ball/2'"), std::string::npos) << log;
    // No header to read a size from: judged at once, as without a window.
    EXPECT_FALSE(cache.load("Ball/3"));
}

TEST(TextureCache, DropsOnlyTheTexturesNothingElseHolds) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Ball");
    encode(4, 4, false, dir.path() / "Ball" / "1.png");
    encode(4, 4, false, dir.path() / "Ball" / "2.png");
    Resources resources(dir.path());
    TextureCache cache(resources);
    TexturePtr held = cache.load("Ball/1");
    EXPECT_TRUE(cache.load("Ball/2"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.load("Ball/none"));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(cache.size(), 3u);

    EXPECT_EQ(cache.dropUnused(), 1u);
    EXPECT_EQ(cache.size(), 2u) << "the held one and the missing one stay";
    EXPECT_EQ(cache.load("Ball/1"), held);
    TexturePtr again = cache.load("Ball/2");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width(), 4);
}
