// Lookups that name what is missing, and texts that carry a translation key.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "engine/ui/Text.h"
#include "engine/ui/Translations.h"
#include "engine/ui/UiBuild.h"

namespace {

// Checks what the engine answers when something asked for is missing. The lookup test captures
// stderr around each findNamed or findTagged call and checks both the returned pointer and the
// logged text. The translation test builds one text with a key and one without, installs a
// dictionary as the engine's Translations service and checks which of them changes.
class Marker : public eng::Component {};
class Other : public eng::Component {};

// What a lookup wrote to stderr.
template <class F>
std::string logged(F&& lookup) {
    // Captures cannot be nested, so lookup must not call logged itself.
    testing::internal::CaptureStderr();
    lookup();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(Lookup, AMissNamesTheObjectAndTheComponentOnce) {
    eng::Engine engine;
    eng::GameObject& panel = engine.createObject("LookupPanel");
    panel.setTag("lookuptag");
    // The marker sits on the child and not on the panel, so the later hit by the panel's name can
    // succeed only through the children.
    auto& marker = engine.createObject("Child", &panel).addComponent<Marker>();

    std::string out = logged([] { EXPECT_EQ(eng::findNamed<Other>("LookupPanel"), nullptr); });
    EXPECT_NE(out.find("object \"LookupPanel\" has no Other"), std::string::npos) << out;
    // The same miss again must be silent. The misses below differ from it in name, tag or
    // component type, so each still gets its own message.
    EXPECT_EQ(logged([] { eng::findNamed<Other>("LookupPanel"); }), "") << "logged once";

    out = logged([] { EXPECT_EQ(eng::findNamed<Marker>("LookupNobody"), nullptr); });
    EXPECT_NE(out.find("no active object \"LookupNobody\""), std::string::npos) << out;
    out = logged([] { EXPECT_EQ(eng::findTagged("lookupnotag"), nullptr); });
    EXPECT_NE(out.find("no active object tagged \"lookupnotag\""), std::string::npos) << out;

    out = logged([&] {
        EXPECT_EQ(eng::findNamed<Marker>("LookupPanel"), &marker) << "found in the children";
        EXPECT_EQ(eng::findTagged<Marker>("lookuptag"), &marker);
        EXPECT_EQ(eng::findNamed("LookupPanel"), &panel);
    });
    EXPECT_EQ(out, "") << "a hit logs nothing";

    panel.setActive(false);
    out = logged([] { EXPECT_EQ(eng::findNamed<Marker>("LookupPanel"), nullptr); });
    EXPECT_NE(out.find("no active object \"LookupPanel\""), std::string::npos)
        << "a hidden object is not found, and the miss says so: " << out;
}

namespace {

class Dictionary : public eng::Translations {
  public:
    std::map<std::string, std::string, std::less<>> texts;
    std::string get(std::string_view key, std::string_view fallback) const override {
        // The transparent std::less<> lets find take the string_view directly, without building a
        // std::string for the key.
        auto it = texts.find(key);
        return it == texts.end() ? std::string(fallback) : it->second;
    }
};

}  // namespace

TEST(TextKeys, KeyedTextsShowTheirFallbackUntilATranslationHasThem) {
    eng::Engine engine;
    namespace ui = eng::ui;
    eng::GameObject& canvas = ui::makeCanvas(engine, "Canvas");
    eng::Text& title = ui::makeText(engine, canvas, "Title", ui::fill(),
                                    eng::TextKey{"choose_mode", "CHOOSE A MODE"});
    eng::Text& plain = ui::makeText(engine, canvas, "Plain", ui::fill(), "60 s");
    EXPECT_EQ(title.text(), "CHOOSE A MODE") << "no translations installed";
    EXPECT_EQ(title.key(), "choose_mode");
    EXPECT_EQ(eng::translate("game_pause", "Paused"), "Paused");

    Dictionary french;
    french.texts["choose_mode"] = "CHOISIS UN MODE";
    engine.setService<eng::Translations>(&french);
    EXPECT_EQ(eng::translate("choose_mode", "x"), "CHOISIS UN MODE");
    EXPECT_EQ(eng::translate("missing", "fallback"), "fallback");
    // Texts that already exist are refreshed by this call, whereas translate() above answered from
    // the dictionary as soon as it was installed.
    eng::retranslateTexts(engine);
    EXPECT_EQ(title.text(), "CHOISIS UN MODE");
    EXPECT_EQ(plain.text(), "60 s") << "a text without a key stays";

    // A plain text set later drops the key: a language change leaves it alone.
    title.setText("CUSTOM");
    EXPECT_EQ(title.key(), "");
    eng::retranslateTexts(engine);
    EXPECT_EQ(title.text(), "CUSTOM");
    // french is declared after engine and so is destroyed first; taking it out here keeps the
    // engine from holding a pointer to a dead object.
    engine.setService<eng::Translations>(nullptr);
}
