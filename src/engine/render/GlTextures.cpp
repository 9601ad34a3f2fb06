#include "engine/render/GlTextures.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Gl.h"
#include "engine/render/Texture.h"

namespace eng {

std::vector<std::uint8_t> nextMipmapLevel(const std::uint8_t* rgba, int width, int height) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    const auto src = [&](int x, int y) {
        return rgba + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)) *
                          4;
    };
    std::uint8_t* d = out.data();
    if (width == 2 * w && height == 2 * h) {
        // Exactly half each way: each pixel is the mean of the four it covers.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, d += 4) {
                const std::uint8_t *a = src(2 * x, 2 * y), *b = a + 4, *c = src(2 * x, 2 * y + 1),
                                   *e = c + 4;
                for (int k = 0; k < 4; ++k)
                    d[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + e[k] + 2) / 4);
            }
        return out;
    }
    // Otherwise (an odd side, or a side already 1) the level above is read bilinearly at the
    // centre of each new pixel, as a GL's own mipmap blit does.
    const float sx = static_cast<float>(width) / static_cast<float>(w);
    const float sy = static_cast<float>(height) / static_cast<float>(h);
    for (int y = 0; y < h; ++y) {
        const float fy = std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f,
                                    static_cast<float>(height - 1));
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, height - 1);
        const float ty = fy - static_cast<float>(y0);
        for (int x = 0; x < w; ++x, d += 4) {
            const float fx = std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f,
                                        static_cast<float>(width - 1));
            const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, width - 1);
            const float tx = fx - static_cast<float>(x0);
            const std::uint8_t *a = src(x0, y0), *b = src(x1, y0), *c = src(x0, y1),
                               *e = src(x1, y1);
            for (int k = 0; k < 4; ++k) {
                const float top = static_cast<float>(a[k]) +
                                  (static_cast<float>(b[k]) - static_cast<float>(a[k])) * tx;
                const float bottom = static_cast<float>(c[k]) +
                                     (static_cast<float>(e[k]) - static_cast<float>(c[k])) * tx;
                d[k] = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * ty));
            }
        }
    }
    return out;
}

std::vector<std::vector<std::uint8_t>> mipmapChain(const std::uint8_t* rgba, int width,
                                                   int height) {
    std::vector<std::vector<std::uint8_t>> chain;
    const std::uint8_t* above = rgba;
    while (width > 1 || height > 1) {
        chain.push_back(nextMipmapLevel(above, width, height));
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        above = chain.back().data();
    }
    return chain;
}

namespace {

// Levels 1 and down of the bound texture, made on the CPU: a software GL makes them by drawing,
// which first compiles a shader (a tenth of a second on llvmpipe).
void uploadSmaller(const std::vector<std::vector<std::uint8_t>>& chain, int width, int height) {
    for (std::size_t n = 0; n < chain.size(); ++n) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(n + 1), GL_RGBA8, width, height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, chain[n].data());
    }
}

}  // namespace

GlTextures::GlTextures(bool trilinear) : trilinear_(trilinear) {
    glGenSamplers(3, samplers_);
    for (int i = 0; i < 3; ++i) {
        const auto wrap = static_cast<Wrap>(i);
        const GLint edge = wrap == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, edge);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, edge);
        const GLint mipmapped = trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER,
                            wrap == Wrap::Flat ? GL_LINEAR : mipmapped);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

GlTextures::~GlTextures() {
    for (const Entry& e : entries_) {
        glDeleteTextures(1, &e.id);
        // A texture that outlives the GL context uploads again in the next one.
        if (auto t = e.texture.lock()) t->glId = 0;
    }
    glDeleteSamplers(3, samplers_);
}

GlTextures::Entry* GlTextures::find(const Texture& texture) {
    for (Entry& e : entries_)
        if (e.id == texture.glId) return &e;
    return nullptr;
}

void GlTextures::bindFlat(unsigned glId) {
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, samplers_[static_cast<int>(Wrap::Flat)]);
    glBindTexture(GL_TEXTURE_2D, glId);
}

void GlTextures::bind(const Texture& texture, Wrap wrap) {
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, samplers_[static_cast<int>(wrap)]);
    if (texture.glId) {
        glBindTexture(GL_TEXTURE_2D, texture.glId);
        if (wrap != Wrap::Flat) {
            Entry* e = find(texture);
            if (e && !e->mipmapped) {
                // A picture first drawn at its own size, now smaller: its pixels come back
                // for the levels, and go again.
                // Pixels no longer to be had keep the one level they have.
                const std::vector<std::uint8_t>& pixels = texture.pixels();
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                if (pixels.empty())
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
                else
                    uploadSmaller(mipmapChain(pixels.data(), texture.width(), texture.height()),
                                  texture.width(), texture.height());
                texture.releasePixels();
                e->mipmapped = true;
            }
        }
        return;
    }
    const std::vector<std::uint8_t>& pixels = texture.pixels();
    // Pixels that could not be had again upload as transparent rather than as garbage.
    const std::vector<std::uint8_t> none(pixels.empty()
                                             ? static_cast<std::size_t>(texture.width()) *
                                                   static_cast<std::size_t>(texture.height()) * 4
                                             : 0);
    const std::uint8_t* top = pixels.empty() ? none.data() : pixels.data();
    // Mipmaps keep the floor and the ball smooth far away; a picture only ever drawn at about
    // its own size never needs them (a third more memory, and the time to make them).
    const bool mipmapped = wrap != Wrap::Flat;
    create(texture, top,
           mipmapped ? mipmapChain(top, texture.width(), texture.height())
                     : std::vector<std::vector<std::uint8_t>>{},
           mipmapped);
    // The GL keeps its own copy.
    texture.releasePixels();
}

void GlTextures::upload(const Texture& texture, const std::vector<std::uint8_t>& rgba,
                        const std::vector<std::vector<std::uint8_t>>& smaller) {
    if (texture.glId || rgba.size() != static_cast<std::size_t>(texture.width()) *
                                           static_cast<std::size_t>(texture.height()) * 4)
        return;
    glActiveTexture(GL_TEXTURE0);
    // A 1 x 1 picture is its whole chain.
    create(texture, rgba.data(), smaller,
           !smaller.empty() || (texture.width() == 1 && texture.height() == 1));
}

void GlTextures::create(const Texture& texture, const std::uint8_t* rgba,
                        const std::vector<std::vector<std::uint8_t>>& smaller, bool mipmapped) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    uploadSmaller(smaller, texture.width(), texture.height());
    texture.glId = id;
    entries_.push_back({texture.weak_from_this(), id, mipmapped});
}

void GlTextures::sweep() {
    std::erase_if(entries_, [](const Entry& e) {
        if (!e.texture.expired()) return false;
        glDeleteTextures(1, &e.id);
        return true;
    });
}

}  // namespace eng
