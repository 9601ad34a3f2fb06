// The built assets: every resource the game loads is there under its resource path, decodes,
// and has the size and transparency that its screen relies on.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kAssets = HOOPS_ASSETS_DIR;
// The SVGs made from templates before they are rasterised.
const std::filesystem::path kAssetSources = HOOPS_ASSET_SOURCES_DIR;

const std::vector<std::string> kLanguages = {"English",  "French",  "Dutch",   "PORTUGUESE",
                                             "SPANISH",  "POLISH",  "RUSSIAN", "GERMAN",
                                             "ROMANIAN", "TURKISH", "DANISH"};

enum class Alpha {
    Opaque,     // a texture wrapped on geometry or a full-screen picture: no holes
    SeeThrough  // a shaped image drawn over others: must have transparent pixels
};

struct ImageCase {
    std::string resource;
    int width;
    int height;
    Alpha alpha;
};

std::vector<ImageCase> imageCases() {
    std::vector<ImageCase> cases = {
        // head-up display; the camera buttons are square so that they stay round on any screen
        {"GameImge/1", 64, 64, Alpha::SeeThrough},
        {"GameImge/1s", 64, 64, Alpha::SeeThrough},
        {"GameImge/2", 64, 64, Alpha::SeeThrough},
        {"GameImge/2s", 64, 64, Alpha::SeeThrough},
        {"GameImge/ball1", 36, 36, Alpha::SeeThrough},
        {"GameImge/ball2", 36, 36, Alpha::SeeThrough},
        {"hud/scorestrip", 480, 50, Alpha::Opaque},
        {"hud/goalpanel", 440, 112, Alpha::SeeThrough},
        {"hud/banner", 460, 120, Alpha::SeeThrough},
        {"hud/swipe", 160, 200, Alpha::SeeThrough},
        // menu and dialogs
        {"menu/soundon", 96, 96, Alpha::SeeThrough},
        {"menu/soundoff", 96, 96, Alpha::SeeThrough},
        {"menu/exit_icon", 72, 72, Alpha::SeeThrough},
        {"menu/exit_cancel", 72, 72, Alpha::SeeThrough},
        {"Level/music", 80, 80, Alpha::SeeThrough},
        {"Level/musicp", 80, 80, Alpha::SeeThrough},
        // promotion pictures share the size of the downloaded ones; the dialogs ignore any
        // picture 30 pixels wide or less
        {"tarn/promo3", 400, 344, Alpha::SeeThrough},
        {"TarnAdsDialog/promo3", 400, 344, Alpha::SeeThrough},
        {"tarn/flag", 64, 64, Alpha::SeeThrough},
        {"TarnAdsDialog/CountrySelectionDialog/english", 96, 64, Alpha::SeeThrough},
        // court
        {"court/floor", 512, 512, Alpha::Opaque},
        {"court/backboard", 512, 300, Alpha::Opaque},
        {"court/wall", 1024, 512, Alpha::Opaque},
        {"court/net", 256, 128, Alpha::SeeThrough},
        {"court/shadow", 128, 128, Alpha::SeeThrough},
        // dialog pieces
        {"ui/panel", 256, 256, Alpha::SeeThrough},
        {"ui/button", 240, 72, Alpha::SeeThrough},
        {"ui/button_pressed", 240, 72, Alpha::SeeThrough},
        {"ui/button_orange", 240, 72, Alpha::SeeThrough},
        {"ui/button_orange_pressed", 240, 72, Alpha::SeeThrough},
        {"ui/input", 320, 56, Alpha::SeeThrough},
        {"ui/toast", 360, 64, Alpha::SeeThrough},
        {"ui/close", 56, 56, Alpha::SeeThrough},
        {"ui/dim", 1, 1, Alpha::SeeThrough},
        {"ui/star", 64, 64, Alpha::SeeThrough},
        {"ui/star_on", 64, 64, Alpha::SeeThrough},
        {"ui/background", 480, 800, Alpha::Opaque},
        {"ui/logo", 400, 200, Alpha::SeeThrough},
        // the window's icon, a rounded tile
        {"app/icon", 128, 128, Alpha::SeeThrough},
    };
    // the score digits are drawn side by side, so all ten share one size
    for (int d = 0; d <= 9; ++d)
        cases.push_back({"counting/" + std::to_string(d), 20, 32, Alpha::SeeThrough});
    // ball textures are equirectangular maps of the whole sphere: twice as wide as high
    for (int id = 1; id <= 6; ++id)
        cases.push_back({"Ball/" + std::to_string(id), 512, 256, Alpha::Opaque});
    for (int f = 1; f <= 11; ++f)
        cases.push_back({"Progress/" + std::to_string(f), 64, 64, Alpha::SeeThrough});
    for (const auto& language : kLanguages) {
        cases.push_back(
            {"TarnAdsDialog/CountrySelectionDialog/" + language, 96, 64, Alpha::SeeThrough});
    }
    return cases;
}

// Pixels as RGBA bytes, whatever the PNG's own format.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* at(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

std::optional<Image> loadImage(const std::string& resource) {
    const auto path = kAssets / (resource + ".png");
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) return std::nullopt;
    Image image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.rgba.resize(std::size_t(rgba->w) * rgba->h * 4);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row =
            static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * rgba->pitch;
        std::copy(row, row + rgba->w * 4, image.rgba.begin() + std::size_t(y) * rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    return image;
}

Image mustLoad(const std::string& resource) {
    auto image = loadImage(resource);
    if (!image) ADD_FAILURE() << resource << " does not load: " << IMG_GetError();
    return image.value_or(Image{});
}

// Named by their resource in test output.
void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.resource;
}

class ImageAsset : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageAsset, DecodesWithItsSizeAndTransparencyAndShowsSomething) {
    const auto& c = GetParam();
    const auto image = loadImage(c.resource);
    ASSERT_TRUE(image) << c.resource << ": " << IMG_GetError();
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);

    std::size_t transparent = 0;
    std::size_t visible = 0;
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
        const auto a = image->rgba[i + 3];
        if (a < 255) ++transparent;
        if (a > 0) ++visible;
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) value = value << 8 | image->rgba[i + k];
        colours.insert(value);
    }
    if (c.alpha == Alpha::Opaque) {
        EXPECT_EQ(transparent, 0u) << "holes in an opaque image";
    } else {
        EXPECT_GT(transparent, 0u) << "a shaped image without transparent pixels";
    }
    EXPECT_GT(visible, 0u) << "nothing drawn";
    // Art lost in rasterising (a wrong view box, a failed fill) leaves one flat colour.
    if (c.width * c.height > 1) {
        EXPECT_GT(colours.size(), 1u);
    }
}

std::string caseName(const ::testing::TestParamInfo<ImageCase>& info) {
    std::string name = info.param.resource;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Images, ImageAsset, ::testing::ValuesIn(imageCases()), caseName);

TEST(ImageAssets, EveryBuiltImageIsOneOfTheKnownResources) {
    std::set<std::string> known;
    for (const auto& c : imageCases()) known.insert(c.resource);
    std::set<std::string> built;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kAssets)) {
        if (entry.path().extension() != ".png") continue;
        auto relative =
            entry.path().lexically_relative(kAssets).replace_extension().generic_string();
        built.insert(relative);
    }
    for (const auto& resource : built)
        EXPECT_TRUE(known.count(resource)) << "unlisted: " << resource;
    for (const auto& resource : known)
        EXPECT_TRUE(built.count(resource)) << "not built: " << resource;
}

// Images that stand for the same thing in turn (frames, colours, digits, flags) must each be
// their own drawing: a template that lost its fields would make them all alike.
TEST(ImageAssets, FramesColoursDigitsAndFlagsAreAllDifferent) {
    std::vector<std::vector<std::string>> groups(4);
    for (int f = 1; f <= 11; ++f) groups[0].push_back("Progress/" + std::to_string(f));
    for (int id = 1; id <= 6; ++id) groups[1].push_back("Ball/" + std::to_string(id));
    for (int d = 0; d <= 9; ++d) groups[2].push_back("counting/" + std::to_string(d));
    for (const auto& l : kLanguages)
        groups[3].push_back("TarnAdsDialog/CountrySelectionDialog/" + l);
    for (const auto& group : groups) {
        std::map<std::vector<std::uint8_t>, std::string> seen;
        for (const auto& resource : group) {
            const auto [it, fresh] = seen.emplace(mustLoad(resource).rgba, resource);
            EXPECT_TRUE(fresh) << resource << " is the same picture as " << it->second;
        }
    }
    EXPECT_EQ(mustLoad("TarnAdsDialog/CountrySelectionDialog/english").rgba,
              mustLoad("TarnAdsDialog/CountrySelectionDialog/English").rgba);
}

// Two pictures the game shows for the two states of one control (on and off, chosen or not,
// pressed or not, Yes beside No): a player must be able to tell them apart, so a good share of
// their pixels must differ clearly.
TEST(ImageAssets, EveryTwoStatePairLooksDifferent) {
    struct Pair {
        std::string first;
        std::string second;
    };
    const std::vector<Pair> pairs = {
        {"GameImge/1", "GameImge/1s"},           // the zoom camera and its pressed look
        {"GameImge/2", "GameImge/2s"},           // the distance camera and its pressed look
        {"menu/soundon", "menu/soundoff"},       // sound on and off
        {"Level/music", "Level/musicp"},         // a music track and the chosen one
        {"menu/exit_icon", "menu/exit_cancel"},  // Yes and No
        {"ui/button", "ui/button_pressed"},
        {"ui/button_orange", "ui/button_orange_pressed"},
        {"ui/star", "ui/star_on"},             // a rating star off and on
        {"GameImge/ball1", "GameImge/ball2"},  // a ball still to throw and a ball lost
    };
    for (const auto& pair : pairs) {
        const auto a = mustLoad(pair.first);
        const auto b = mustLoad(pair.second);
        ASSERT_EQ(a.width, b.width) << pair.first;
        ASSERT_EQ(a.height, b.height) << pair.first;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
            int most = 0;
            for (int k = 0; k < 4; ++k)
                most = std::max(most, std::abs(a.rgba[i + k] - b.rgba[i + k]));
            if (most > 40) ++differing;
        }
        const double share = double(differing) / double(a.width * a.height);
        EXPECT_GT(share, 0.05) << pair.first << " and " << pair.second << " differ in only "
                               << differing << " pixels";
    }
}

// Hue in degrees of an RGB colour, and its chroma (the largest channel less the smallest).
std::pair<double, int> hueAndChroma(double r, double g, double b) {
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    const double c = hi - lo;
    if (c <= 0.0) return {0.0, 0};
    double h = hi == r   ? std::fmod((g - b) / c, 6.0)
               : hi == g ? (b - r) / c + 2.0
                         : (r - g) / c + 4.0;
    h *= 60.0;
    if (h < 0.0) h += 360.0;
    return {h, int(c)};
}

// A round button's face wears its family's colour: green Yes, red No and close, blue for a
// control that is on, grey for one that is off, orange for the chosen track. The dark lip and the
// white icon are of low chroma, so the strongly coloured pixels are the face's.
TEST(ImageAssets, RoundButtonsWearTheirColour) {
    struct Face {
        std::string resource;
        double hueLow;  // degrees; a grey face has no strongly coloured pixels
        double hueHigh;
        bool grey;
    };
    const std::vector<Face> faces = {
        {"GameImge/1", 200, 230, false},     {"GameImge/1s", 0, 0, true},
        {"GameImge/2", 200, 230, false},     {"GameImge/2s", 200, 230, false},
        {"menu/soundon", 200, 230, false},   {"menu/soundoff", 0, 0, true},
        {"menu/exit_icon", 130, 155, false}, {"menu/exit_cancel", 0, 15, false},
        {"ui/close", 0, 15, false},          {"Level/music", 200, 230, false},
        {"Level/musicp", 20, 45, false},
    };
    for (const auto& face : faces) {
        const auto image = mustLoad(face.resource);
        double r = 0, g = 0, b = 0;
        std::size_t coloured = 0;
        std::size_t opaque = 0;
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            const auto* p = &image.rgba[i];
            if (p[3] < 255) continue;
            ++opaque;
            if (hueAndChroma(p[0], p[1], p[2]).second < 60) continue;
            ++coloured;
            r += p[0];
            g += p[1];
            b += p[2];
        }
        ASSERT_GT(opaque, 0u) << face.resource;
        const double share = double(coloured) / double(opaque);
        if (face.grey) {
            EXPECT_LT(share, 0.05) << face.resource << " is not grey";
            continue;
        }
        if (share < 0.3) {
            ADD_FAILURE() << face.resource << " has hardly any colour";
            continue;
        }
        const double hue = hueAndChroma(r / coloured, g / coloured, b / coloured).first;
        EXPECT_GE(hue, face.hueLow) << face.resource;
        EXPECT_LE(hue, face.hueHigh) << face.resource;
    }
}

// Every SVG made from a template has each of its fields filled: an empty attribute is a field
// that lost its value (a colour dropped, a size gone).
TEST(ImageAssets, NoGeneratedSvgHasAnEmptyAttribute) {
    std::size_t svgs = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kAssetSources)) {
        if (entry.path().extension() != ".svg") continue;
        ++svgs;
        pugi::xml_document doc;
        const auto parsed = doc.load_file(entry.path().c_str());
        ASSERT_TRUE(parsed) << entry.path() << ": " << parsed.description();
        std::vector<pugi::xml_node> pending = {doc.document_element()};
        while (!pending.empty()) {
            const auto node = pending.back();
            pending.pop_back();
            for (const auto& attribute : node.attributes()) {
                EXPECT_STRNE(attribute.value(), "")
                    << entry.path().lexically_relative(kAssetSources).generic_string() << ": <"
                    << node.name() << " " << attribute.name() << "=\"\">";
            }
            for (const auto& child : node.children()) {
                if (child.type() == pugi::node_element) pending.push_back(child);
            }
        }
    }
    // Round buttons, ball icons and textures, flags, digits, spinner frames, dialog buttons, stars.
    EXPECT_GT(svgs, 50u) << "the templated SVGs are missing from " << kAssetSources;
}

// Mean difference of two pixel lines across (column x0 and x1) or down (rows y0 and y1).
double lineDifference(const Image& image, bool columns, int a, int b) {
    const int count = columns ? image.height : image.width;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const auto* p = columns ? image.at(a, i) : image.at(i, a);
        const auto* q = columns ? image.at(b, i) : image.at(i, b);
        for (int k = 0; k < 4; ++k) sum += std::abs(int(p[k]) - int(q[k]));
    }
    return sum / (count * 4.0);
}

// A texture that repeats must not show a seam where its last line meets its first: the jump
// across the wrap may be no larger than a usual step between neighbouring lines.
TEST(ImageAssets, RepeatingTexturesWrapWithoutASeam) {
    struct Wrap {
        std::string resource;
        bool across;
        bool down;
    };
    // The floor also repeats downwards, but there its wrap falls on a board edge by design.
    std::vector<Wrap> wraps = {
        {"court/floor", true, false}, {"court/wall", true, false}, {"court/net", true, false}};
    for (int id = 1; id <= 6; ++id) wraps.push_back({"Ball/" + std::to_string(id), true, false});
    for (const auto& w : wraps) {
        const auto image = mustLoad(w.resource);
        ASSERT_GT(image.width, 2) << w.resource;
        for (const bool columns : {true, false}) {
            if (columns ? !w.across : !w.down) continue;
            const int size = columns ? image.width : image.height;
            double steps = 0.0;
            for (int i = 0; i + 1 < size; ++i) steps += lineDifference(image, columns, i, i + 1);
            const double usual = steps / (size - 1);
            const double seam = lineDifference(image, columns, size - 1, 0);
            EXPECT_LE(seam, 2.0 * usual + 2.0) << w.resource << (columns ? " across" : " down")
                                               << ": seam " << seam << ", usual " << usual;
        }
    }
}

struct SoundCase {
    std::string clip;
    double minSeconds;
    double maxSeconds;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.clip;
}

class SoundAsset : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundAsset, DecodesWithItsLengthAndIsNeitherSilentNorClipped) {
    const auto& c = GetParam();
    const auto path = kAssets / (c.clip + ".ogg");
    OggVorbis_File file;
    ASSERT_EQ(ov_fopen(path.c_str(), &file), 0) << path;
    const double seconds = ov_time_total(&file, -1);
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    float peak = 0.0f;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        const long count = ov_read_float(&file, &pcm, 4096, &section);
        ASSERT_GE(count, 0) << "damaged stream";
        if (count == 0) break;
        for (int ch = 0; ch < ov_info(&file, -1)->channels; ++ch) {
            for (long i = 0; i < count; ++i) peak = std::max(peak, std::abs(pcm[ch][i]));
        }
    }
    ov_clear(&file);
    EXPECT_GT(peak, 0.3f) << "too quiet";
    EXPECT_LT(peak, 1.0f) << "clipped";
}

std::string soundName(const ::testing::TestParamInfo<SoundCase>& info) {
    std::string name = info.param.clip;
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, SoundAsset,
    ::testing::Values(SoundCase{"sound/basket", 0.2, 3.0}, SoundCase{"sound/newbest", 0.5, 4.0},
                      SoundCase{"sound/floor", 0.1, 2.0}, SoundCase{"sound/gameover", 1.0, 6.0},
                      SoundCase{"sound/click", 0.02, 0.5}, SoundCase{"music/track1", 20.0, 120.0},
                      SoundCase{"music/track2", 20.0, 120.0},
                      SoundCase{"music/track3", 20.0, 120.0}),
    soundName);

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The code points of a UTF-8 text, or none when it is not well-formed.
std::optional<std::vector<Uint32>> codePoints(const std::string& text) {
    std::vector<Uint32> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80       ? 0
                          : lead >> 5 == 6  ? 1
                          : lead >> 4 == 14 ? 2
                          : lead >> 3 == 30 ? 3
                                            : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0))
            return std::nullopt;
        Uint32 point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if (next >> 6 != 2) return std::nullopt;
            point = point << 6 | (next & 0x3F);
        }
        out.push_back(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

class FontAsset : public ::testing::TestWithParam<std::string> {};

TEST_P(FontAsset, OpensAndHasTheLettersOfEveryLanguage) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    const auto path = kAssets / "fonts" / (GetParam() + ".ttf");
    TTF_Font* font = TTF_OpenFont(path.c_str(), 24);
    ASSERT_NE(font, nullptr) << path << ": " << TTF_GetError();
    // Every letter of every text file the game shows: the eleven languages and the countries.
    std::vector<std::string> files = {"countries.txt"};
    for (const auto& language : kLanguages) files.push_back("xml/lang_" + language + ".xml");
    std::set<Uint32> letters;
    for (const auto& file : files) {
        const std::string text = readText(kAssets / file);
        ASSERT_FALSE(text.empty()) << file;
        const auto points = codePoints(text);
        ASSERT_TRUE(points) << file << " is not UTF-8";
        letters.insert(points->begin(), points->end());
    }
    EXPECT_GT(letters.size(), 150u) << "the letters of eleven languages";
    for (const Uint32 letter : letters) {
        if (letter < 0x20) continue;
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, letter)) << "no glyph U+" << std::hex << letter;
    }
    TTF_CloseFont(font);
    TTF_Quit();
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontAsset, ::testing::Values("DejaVuSans", "DejaVuSans-Bold"));

}  // namespace
