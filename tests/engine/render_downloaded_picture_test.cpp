// Downloaded pictures: ordinary PNGs decode as the asset decoder decodes them; the hostile files
// of the fuzz corpus (PNGs whose chunk runs past the end, tiny files of other formats declaring
// huge pictures) are refused from their first bytes or their header, within a few milliseconds
// of processor time; and through the real frame loop, served by a real HTTP server, they reach
// the receiver as a null picture while no frame spends more than 16 ms.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "../android/BridgeTestSupport.h"
#include "engine/core/Worker.h"
#include "engine/render/DownloadedPicture.h"
#include "leaderboard/ServerLoaders.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

const fs::path kPictures = fs::path(HOOPS_FUZZ_CORPUS) / "picture";

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Processor time of the calling thread: what a frame costs, whatever else the machine runs.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The corpus files that are no acceptable picture: the hanging PNGs, the size bombs, others.
std::vector<std::string> hostileFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kPictures)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("hang-") || name.starts_with("bomb-") || !name.ends_with(".png"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

DecodedPicture decodeFile(const std::string& name) {
    const std::string bytes = fileBytes(kPictures / name);
    return decodeDownloadedPng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

class Screen : public Component {
  public:
    std::vector<TexturePtr> images;
    void onImage(TexturePtr t) { images.push_back(std::move(t)); }
};

}  // namespace

TEST(DownloadedPicture, OrdinaryPngsDecodeAsTheAssetDecoderDecodesThem) {
    int compared = 0;
    for (const std::string name :
         {"rgba-4x3.png", "rgb-5x2.png", "grey-3x3.png", "palette-trns-4x2.png", "rgba16-2x2.png",
          "interlaced-9x9.png", "text-chunk.png"}) {
        SCOPED_TRACE(name);
        const std::string bytes = fileBytes(kPictures / name);
        const DecodedPicture picture = decodeFile(name);
        ASSERT_TRUE(picture.ok()) << picture.error;
        TexturePtr reference = Texture::decode(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               bytes.size(), name);
        ASSERT_TRUE(reference);
        EXPECT_EQ(picture.width, reference->width());
        EXPECT_EQ(picture.height, reference->height());
        EXPECT_EQ(picture.rgba, reference->pixels());
        ++compared;
    }
    EXPECT_EQ(compared, 7);
    // The palette's second entry is half transparent (tRNS): transparency is applied.
    const DecodedPicture palette = decodeFile("palette-trns-4x2.png");
    ASSERT_EQ(palette.rgba.size(), 4u * 2u * 4u);
    EXPECT_EQ(palette.rgba[3], 0);
    EXPECT_EQ(palette.rgba[7], 0x80);
}

TEST(DownloadedPicture, HostileFilesAreRefusedWithinMilliseconds) {
    const auto names = hostileFiles();
    ASSERT_GE(names.size(), 13u) << "the corpus holds the hanging PNGs and the size bombs";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const double start = threadCpuMs();
        const DecodedPicture picture = decodeFile(name);
        const double spent = threadCpuMs() - start;
        EXPECT_FALSE(picture.ok());
        EXPECT_TRUE(picture.rgba.empty());
        EXPECT_LT(spent, 10.0) << "ms of processor time to refuse it";
        if (!name.ends_with(".png")) {
            EXPECT_EQ(picture.error, "not a PNG picture");
        } else if (name.starts_with("bomb-")) {
            EXPECT_NE(picture.error.find("more than"), std::string::npos) << picture.error;
        }
    }
    // Under the pixel limit, the limit itself refuses; a side past 4096 is refused as well.
    const DecodedPicture small = decodeFile("rgba-4x3.png");
    ASSERT_TRUE(small.ok());
    const std::string bytes = fileBytes(kPictures / "rgba-4x3.png");
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_TRUE(decodeDownloadedPng(data, bytes.size(), 12).ok());
    EXPECT_FALSE(decodeDownloadedPng(data, bytes.size(), 11).ok());
    // Every truncation into the pixel data (all but the IDAT's checksum and the 12-byte IEND)
    // is refused: nothing is decoded from bytes that are not there.
    for (std::size_t n = 0; n + 16 < bytes.size(); ++n)
        EXPECT_FALSE(decodeDownloadedPng(data, n).ok()) << n << " bytes";
}

TEST(DownloadedPicture, HostileFilesThroughTheFrameLoopStallNoFrame) {
    FolderServer server("/pictures/", kPictures);
    eng::EngineConfig config;
    Engine engine(config);
    auto* screen = &engine.createObject("Screen").addComponent<Screen>();
    auto loader = std::make_shared<LoadImageFromServer>();
    std::vector<std::string> names = hostileFiles();
    names.push_back("rgba-4x3.png");  // and a good one, which arrives
    double worstFrameMs = 0.0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        loader->_mTextureLoaderEvent.add(screen, &Screen::onImage);
        const std::size_t before = screen->images.size();
        loader->LoadImage(server.root() + "/pictures/" + name, screen, {64, 48});
        for (int i = 0; i < 2000 && screen->images.size() == before; ++i) {
            const double start = threadCpuMs();
            engine.frame(kFixedStep);
            worstFrameMs = std::max(worstFrameMs, threadCpuMs() - start);
            if (engine.http().inFlight() > 0)
                engine.http().wait(5);
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(screen->images.size(), before + 1) << "the receiver is told";
        EXPECT_EQ(static_cast<bool>(screen->images.back()), name == "rgba-4x3.png");
    }
    EXPECT_EQ(screen->images.back()->width(), 4);
    EXPECT_EQ(screen->images.back()->height(), 3);
    EXPECT_LT(worstFrameMs, 16.0) << "ms of processor time in the costliest frame";
    RecordProperty("worst_frame_cpu_us", static_cast<int>(worstFrameMs * 1000.0));
    std::printf("costliest frame: %.3f ms of processor time\n", worstFrameMs);
}

TEST(DownloadedPicture, TheWorkerRunsJobsInOrderAndDropsTheUnstartedAtTheEnd) {
    std::vector<int> order;
    std::mutex mutex;
    {
        Worker worker;
        for (int i = 0; i < 20; ++i)
            worker.post([&, i] {
                std::lock_guard lock(mutex);
                order.push_back(i);
            });
        auto picture =
            decodePictureInBackground(worker, fileBytes(kPictures / "rgb-5x2.png"), "rgb-5x2.png");
        for (int i = 0; i < 5000 && !picture->done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(picture->done());
        TexturePtr texture = picture->texture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), 5);
        EXPECT_GE(picture->decodeMs(), 0.0);
    }
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}
