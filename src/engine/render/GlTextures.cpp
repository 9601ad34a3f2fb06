#include "engine/render/GlTextures.h"

#include "engine/render/Gl.h"
#include "engine/render/Texture.h"

namespace eng {

GlTextures::GlTextures(bool trilinear) {
    glGenSamplers(2, samplers_);
    for (int i = 0; i < 2; ++i) {
        const GLint wrap = i == 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, wrap);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER,
                            trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

GlTextures::~GlTextures() {
    for (const Entry& e : entries_) {
        glDeleteTextures(1, &e.id);
        // A texture that outlives the GL context uploads again in the next one.
        if (auto t = e.texture.lock()) t->glId = 0;
    }
    glDeleteSamplers(2, samplers_);
}

void GlTextures::bind(const Texture& texture, Wrap wrap) {
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, samplers_[wrap == Wrap::Clamp ? 0 : 1]);
    if (texture.glId) {
        glBindTexture(GL_TEXTURE_2D, texture.glId);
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
    // Mipmaps keep the floor and the ball smooth far away; images drawn at their own size
    // sample the top level only.
    glGenerateMipmap(GL_TEXTURE_2D);
    // The GL keeps its own copy.
    texture.releasePixels();
    texture.glId = id;
    entries_.push_back({texture.weak_from_this(), id});
}

void GlTextures::sweep() {
    std::erase_if(entries_, [](const Entry& e) {
        if (!e.texture.expired()) return false;
        glDeleteTextures(1, &e.id);
        return true;
    });
}

}  // namespace eng
