// XML documents parsed by the platform and handed back as two parallel lists: element names
// and their values (see XmlFlatten.h for which elements report a value). Two instances with
// their own listeners: the general one (the house promotion list, fetched from a URL) and the
// localisation one (language files, given as text).
//
//     XmlParser::GetInstance().mParsingEvent.add(this, &TextureLoader::XmlParsingComplete);
//     XmlParser::GetInstance().mParsingFailed.add(this, &TextureLoader::XmlParsingFailed);
//     XmlParser::GetInstance().startParsing(TarnUrl::TARN_PROMO_XML_URL);
//
// Completion comes on the main loop, at the earliest in the next frame. Listeners stay until
// removed and are called once for each time they were added. The instances belong to one run
// of the game (RunScope.h): a new engine starts with new instances and no listeners.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"

class XmlParser : public std::enable_shared_from_this<XmlParser> {
  public:
    using StringList = std::vector<std::string>;
    // (tags, values): lists of equal length, index i of one belonging to index i of the other.
    using XmlParsingComlete = eng::Sink<const StringList&, const StringList&>;
    using XmlParsingFailed = eng::Sink<>;

    static XmlParser& GetInstance();
    static XmlParser& GetInstanceForXmlLocalization();

  private:
    eng::Signal<const StringList&, const StringList&> parsed_;
    eng::Signal<> failed_;

  public:
    XmlParsingComlete mParsingEvent{parsed_};
    XmlParsingFailed mParsingFailed{failed_};

    // Fetches the document at the URL and parses it.
    void startParsing(const std::string& aUrl);
    // Parses the text of a document already in memory.
    void startParsingFromData(const std::string& aData);

    // The lists of the parse the platform finished last, whichever instance asked for it.
    StringList GetTagArray() const;
    StringList GetValueArray() const;

  private:
    class XMlParsingCallback;
    static void beginRunIfNew();
    static inline std::shared_ptr<XmlParser> mInstance;
    static inline std::shared_ptr<XmlParser> mInstanceForLangTranslator;
};
