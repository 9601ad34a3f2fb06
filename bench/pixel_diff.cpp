// Compares two screenshots pixel by pixel: how many pixels differ, by more than a few levels,
// the largest difference and the box that holds them; optionally writes the differences,
// sixteen times brighter, as a PNG to look at.
//
//     hoops_pixel_diff BEFORE.png AFTER.png [DIFF.png]
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Gives a surface the caller owns, or null after printing why the file could not be read. Whatever
// the file's own format, the result has four bytes a pixel in the memory order R, G, B, A, which
// the byte indexing in main relies on.
SDL_Surface* load(const char* file) {
    SDL_Surface* raw = IMG_Load(file);
    if (!raw) {
        std::fprintf(stderr, "hoops_pixel_diff: %s: %s\n", file, IMG_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return rgba;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s BEFORE.png AFTER.png [DIFF.png]\n", argv[0]);
        return 2;
    }
    // Both files are loaded before the check, so two unreadable files are both reported.
    SDL_Surface* a = load(argv[1]);
    SDL_Surface* b = load(argv[2]);
    if (!a || !b) return 1;
    if (a->w != b->w || a->h != b->h) {
        std::printf("sizes differ: %d x %d against %d x %d\n", a->w, a->h, b->w, b->h);
        return 1;
    }
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, a->w, a->h, 32, SDL_PIXELFORMAT_RGBA32);
    long differing = 0, visible = 0;
    // The box starts inside out, so the first differing pixel sets both corners: for 480 x 800 it
    // starts as (480, 800)-(-1, -1), and a difference at (10, 20) makes it (10, 20)-(10, 20).
    int most = 0, x0 = a->w, y0 = a->h, x1 = -1, y1 = -1;
    for (int y = 0; y < a->h; ++y) {
        // Rows are found by pitch, in bytes, because a surface may pad its rows beyond w * 4.
        const auto* pa = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        const auto* pb = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
        auto* pd = static_cast<Uint8*>(d->pixels) + y * d->pitch;
        for (int x = 0; x < a->w; ++x) {
            int m = 0;
            // Only red, green and blue are compared; `m` is the largest of the three differences.
            // A difference of 3 is drawn as 48, and from 16 up it is held at 255.
            for (int c = 0; c < 3; ++c) {
                const int v = std::abs(pa[x * 4 + c] - pb[x * 4 + c]);
                m = std::max(m, v);
                pd[x * 4 + c] = static_cast<Uint8>(std::min(255, v * 16));
            }
            // Set before the skip below, so equal pixels come out opaque black.
            pd[x * 4 + 3] = 255;
            if (m == 0) continue;
            ++differing;
            if (m > 8) ++visible;
            most = std::max(most, m);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    std::printf("%s: %ld of %d pixels differ, %ld by more than 8 levels, at most by %d", argv[2],
                differing, a->w * a->h, visible, most);
    if (differing) std::printf(", within (%d, %d)-(%d, %d)", x0, y0, x1, y1);
    std::printf("\n");
    // Differing pixels do not change the exit code: it is 0 once the comparison is done, unless
    // the PNG cannot be written.
    if (argc == 4 && IMG_SavePNG(d, argv[3]) != 0) {
        std::fprintf(stderr, "hoops_pixel_diff: %s: %s\n", argv[3], IMG_GetError());
        return 1;
    }
    return 0;
}
