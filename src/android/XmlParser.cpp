/*
 * Hands parse requests to the platform backend and raises a signal on the instance that asked once
 * the answer comes. Each request carries its own callback object, while the resulting lists stay
 * in the backend and are read from there.
 */
#include "android/XmlParser.h"

#include "android/PlatformBackend.h"
#include "android/RunScope.h"

using platform::PlatformBackend;

// Passes the platform's answer to the instance that asked. It holds the instance weakly: a
// request still running when its run ended reaches nobody.
class XmlParser::XMlParsingCallback : public platform::IXmlParsingCompleted {
  public:
    explicit XMlParsingCallback(std::weak_ptr<XmlParser> target) : target_(std::move(target)) {}

    void completed() override {
        // The lists are read at once, while the backend still holds this document's; a later parse
        // replaces them.
        if (auto parser = target_.lock())
            parser->parsed_.raise(parser->GetTagArray(), parser->GetValueArray());
    }
    void failedToLoad() override {
        if (auto parser = target_.lock()) parser->failed_.raise();
    }

  private:
    std::weak_ptr<XmlParser> target_;
};

void XmlParser::beginRunIfNew() {
    // One marker serves both instances and answers true once per engine, so whichever getter comes
    // first has to drop both.
    if (!platform::beginsNewRun<XmlParser>()) return;
    mInstance.reset();
    mInstanceForLangTranslator.reset();
}

XmlParser& XmlParser::GetInstance() {
    beginRunIfNew();
    if (!mInstance) mInstance = std::make_shared<XmlParser>();
    return *mInstance;
}

XmlParser& XmlParser::GetInstanceForXmlLocalization() {
    beginRunIfNew();
    if (!mInstanceForLangTranslator) mInstanceForLangTranslator = std::make_shared<XmlParser>();
    return *mInstanceForLangTranslator;
}

void XmlParser::startParsing(const std::string& aUrl) {
    // weak_from_this() works because the getters make the instance with make_shared; without an
    // owning shared_ptr the callback would reach nobody.
    PlatformBackend::current().FetchXmlAndParse(
        aUrl, std::make_shared<XMlParsingCallback>(weak_from_this()));
}

void XmlParser::startParsingFromData(const std::string& aData) {
    PlatformBackend::current().FetchXmlAndParseFromString(
        aData, std::make_shared<XMlParsingCallback>(weak_from_this()));
}

XmlParser::StringList XmlParser::GetTagArray() const {
    return PlatformBackend::current().getTagArray();
}

XmlParser::StringList XmlParser::GetValueArray() const {
    return PlatformBackend::current().getValueArray();
}
