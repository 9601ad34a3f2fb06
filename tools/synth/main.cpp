// hoops_synth RECIPE OUTPUT: renders a sound recipe into an .ogg or .wav file at build time.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "AudioFile.h"
#include "Recipe.h"
#include "Render.h"

namespace {

int fail(const std::string& outputPath, const std::string& message) {
    // A half-written file must not look up to date to the build.
    std::error_code ignored;
    std::filesystem::remove(outputPath, ignored);
    std::fprintf(stderr, "hoops_synth: error: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hoops_synth RECIPE OUTPUT(.ogg|.wav)\n");
        return 2;
    }
    const std::string recipePath = argv[1];
    const std::string outputPath = argv[2];
    try {
        std::ifstream in(recipePath);
        if (!in) throw std::runtime_error("cannot read " + recipePath);
        const auto recipe = synth::parseRecipe(in, recipePath);
        const auto samples = synth::render(recipe);
        synth::writeAudioFile(outputPath, samples, recipe.rate);
    } catch (const synth::RecipeError& e) {
        return fail(outputPath, e.what());  // already names the recipe and the line
    } catch (const std::exception& e) {
        return fail(outputPath, recipePath + ": " + e.what());
    }
    return 0;
}
