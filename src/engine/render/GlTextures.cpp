#include "engine/render/GlTextures.h"

#include "engine/render/Gl.h"
#include "engine/render/Texture.h"

namespace eng {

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
                glGenerateMipmap(GL_TEXTURE_2D);
                e->mipmapped = true;
            }
        }
        return;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::vector<std::uint8_t>& pixels = texture.pixels();
    // Pixels that could not be had again upload as transparent rather than as garbage.
    const std::vector<std::uint8_t> none(pixels.empty()
                                             ? static_cast<std::size_t>(texture.width()) *
                                                   static_cast<std::size_t>(texture.height()) * 4
                                             : 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.empty() ? none.data() : pixels.data());
    // Mipmaps keep the floor and the ball smooth far away; a picture only ever drawn at about
    // its own size never needs them (a third more memory, and the time to make them).
    const bool mipmapped = wrap != Wrap::Flat;
    if (mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    texture.glId = id;
    entries_.push_back({texture.weak_from_this(), id, mipmapped});
    // The GL keeps its own copy.
    texture.releasePixels();
}

void GlTextures::sweep() {
    std::erase_if(entries_, [](const Entry& e) {
        if (!e.texture.expired()) return false;
        glDeleteTextures(1, &e.id);
        return true;
    });
}

}  // namespace eng
