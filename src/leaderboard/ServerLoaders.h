// One HTTP GET of a text or an image from the score or content server, answered through
// events. The waiting routine runs on the owner component: when the owner goes, nobody is
// called. Create with std::make_shared; the routine keeps the loader alive while it waits.
#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/core/Http.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

using TextureLoaderDelegate = eng::Sink<std::string>;
using ImageLoaderDelegate = eng::Sink<eng::TexturePtr>;

class LoadTextFromServer : public std::enable_shared_from_this<LoadTextFromServer> {
    eng::Signal<std::string> text_, text2_;

  public:
    // First receivers: told the answer, or "exception" on a failure when failures are reported.
    TextureLoaderDelegate _mTextLoaderEvent{text_};
    // Second receivers: told the answer only, never a failure.
    TextureLoaderDelegate _mTextLoaderEvent2{text2_};
    eng::Ref<eng::Component> owner;
    bool mGetFailureCallback = true;
    // The largest answer taken: a top-ten list's size unless the caller asks for less (a
    // submission's or a flag link's answer, eng::answer_cap); a larger one is a failure.
    std::size_t mMaxAnswerBytes = eng::answer_cap::kTopTen;

    // Subscribe first, then start. A loader serves one request at a time.
    void StartTextLoading(const std::string& aUrl, eng::Component* aOwner);
    void StartTextLoading(const std::string& aUrl, eng::Component* aOwner,
                          bool aGetFailureCallback);
    // Nobody is told this loader's answer, or its failure, any more: the owner stopped waiting.
    void forgetReceivers() {
        text_.removeAll();
        text2_.removeAll();
    }

  private:
    eng::Routine WaitForRequest(std::shared_ptr<LoadTextFromServer> self,
                                std::shared_ptr<eng::HttpRequest> request);
};

class LoadImageFromServer : public std::enable_shared_from_this<LoadImageFromServer> {
    eng::Signal<eng::TexturePtr> texture_;

  public:
    // Told the decoded picture, or null when the download or the decoding failed.
    ImageLoaderDelegate _mTextureLoaderEvent{texture_};
    glm::vec2 mSizeOfImage{0.0f};
    eng::Ref<eng::Component> owner;

    // The picture takes its own size once decoded; the given size is what it starts as. Only a
    // PNG of at most a million pixels is taken, decoded off the main loop.
    void LoadImage(const std::string& aUrl, eng::Component* aOwner, glm::vec2 aDimentionOfImage);
    // Nobody is told this loader's picture any more: the owner stopped waiting.
    void forgetReceivers() { texture_.removeAll(); }

  private:
    eng::Routine DownloadStaticTexture(std::shared_ptr<LoadImageFromServer> self,
                                       std::shared_ptr<eng::HttpRequest> request);
};
