#include "leaderboard/ServerLoaders.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/DownloadedPicture.h"

void LoadTextFromServer::StartTextLoading(const std::string& aUrl, eng::Component* aOwner) {
    owner = aOwner;
    ENG_ERROR_RETURN_VOID_IF(!aOwner, "text download of {} has no owner to wait on; not started",
                             aUrl);
    auto request = eng::Engine::instance().http().get(aUrl, {}, aOwner->handle(), mMaxAnswerBytes);
    aOwner->startRoutine(WaitForRequest(shared_from_this(), std::move(request)));
}

void LoadTextFromServer::StartTextLoading(const std::string& aUrl, eng::Component* aOwner,
                                          bool aGetFailureCallback) {
    // The flag stays with the loader, so a later two-argument start goes by the value last given
    // here.
    mGetFailureCallback = aGetFailureCallback;
    StartTextLoading(aUrl, aOwner);
}

eng::Routine LoadTextFromServer::WaitForRequest(std::shared_ptr<LoadTextFromServer> self,
                                                std::shared_ptr<eng::HttpRequest> request) {
    co_await eng::WaitDownload{request};
    if (request->ok()) {
        const std::string text = request->body();
        // Each list hears the answer once.
        self->text_.raise(eng::Raise::Once, text);
        self->text2_.raise(eng::Raise::Once, text);
    } else if (self->mGetFailureCallback) {
        // The first receivers keep their subscription after a failure.
        self->text_.raise("exception");
    }
}

void LoadImageFromServer::LoadImage(const std::string& aUrl, eng::Component* aOwner,
                                    glm::vec2 aDimentionOfImage) {
    mSizeOfImage = aDimentionOfImage;
    owner = aOwner;
    eng::Engine* engine = eng::Engine::tryInstance();
    if (!aOwner || !engine) return;  // nothing to wait on: no callback, as a failed start
    auto request = engine->http().get(aUrl, {}, aOwner->handle(), eng::answer_cap::kPicture);
    aOwner->startRoutine(DownloadStaticTexture(shared_from_this(), std::move(request)));
}

eng::Routine LoadImageFromServer::DownloadStaticTexture(std::shared_ptr<LoadImageFromServer> self,
                                                        std::shared_ptr<eng::HttpRequest> request) {
    co_await eng::WaitDownload{request};
    eng::TexturePtr texture;
    if (request->ok()) {
        auto picture = eng::decodePictureInBackground(eng::Engine::instance().worker(),
                                                      request->body(), request->url());
        co_await eng::WaitPicture{picture};
        texture = picture->texture();
    }
    self->texture_.raise(eng::Raise::Once, texture);
}
