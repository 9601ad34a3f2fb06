// Downloaded pictures: what refusing each hostile file of the fuzz corpus costs, and what
// decoding a real promotion card (400 x 344) costs the worker thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/render/DownloadedPicture.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened comes back as an empty string, not as an error.
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file is read once, before the timed loop, so the disk has no part in the figure. `expectOk`
// is the result each pass must give: false for the corpus files, true for the card; the other
// result marks the run as failed.
void decode(benchmark::State& state, const fs::path& file, bool expectOk) {
    const std::string bytes = fileBytes(file);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (auto _ : state) {
        eng::DecodedPicture picture = eng::decodeDownloadedPng(data, bytes.size());
        if (picture.ok() != expectOk) state.SkipWithError(picture.error.c_str());
        benchmark::DoNotOptimize(picture);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path corpus = fs::path(HOOPS_FUZZ_CORPUS) / "picture";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("hang-") || name.starts_with("bomb-")) names.push_back(name);
    }
    // A directory is listed in no set order; sorting keeps the order of the results the same from
    // run to run.
    std::sort(names.begin(), names.end());
    // Registering only stores the lambda, which runs later in RunSpecifiedBenchmarks, so it holds
    // its own copy of the path and not a reference to the loop's `name`.
    for (const std::string& name : names)
        benchmark::RegisterBenchmark(
            ("BM_Refuse/" + name).c_str(),
            [file = corpus / name](benchmark::State& s) { decode(s, file, false); });
    const fs::path card = fs::path(HOOPS_SERVER_CONTENT_DIR) /
                          "quillpond_app_content_v4/promotion/appsdialog/LargeAdsPromo/"
                          "com.hollowmere.lullabell.png";
    benchmark::RegisterBenchmark("BM_DecodePromotionCard400x344",
                                 [card](benchmark::State& s) { decode(s, card, true); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
