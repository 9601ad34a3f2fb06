// What the dialogs draw stays inside what holds it: every button of a dialog's card lies on the
// card's face, inside its frame, in the menu's and the game's dialogs alike.
#include "ScreensFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "leaderboard/ScoreModuleHandler.h"

namespace {

struct Frames : ScreensFixture {
    // The buttons of every card (an element drawn with the panel picture) that leave its face:
    // the panel's outline and the light ring inside it take 12 of its 256 pixels on each side
    // and 20 at the bottom (its shadow). The close cross sits on the corner on purpose.
    std::vector<std::string> buttonsOffTheirCard() {
        std::vector<std::string> out;
        for (const auto& o : engine->objects()) {
            const auto* image = o->getComponent<eng::Image>();
            if (!image || !image->sprite() || image->sprite()->name() != "ui/panel") continue;
            const eng::RefRect card = eng::referenceRectOf(*o);
            const float left = card.x + card.w * 12 / 256, right = card.x + card.w * 244 / 256;
            const float bottom = card.y + card.h * 20 / 256, top = card.y + card.h * 244 / 256;
            std::vector<const eng::GameObject*> below(o->parent()->children().begin(),
                                                      o->parent()->children().end());
            while (!below.empty()) {
                const eng::GameObject* b = below.back();
                below.pop_back();
                below.insert(below.end(), b->children().begin(), b->children().end());
                if (!b->getComponent<eng::Button>() || b->name().find("Close") != std::string::npos)
                    continue;
                const eng::RefRect r = eng::referenceRectOf(*b);
                if (r.x < left - 0.01f || r.x + r.w > right + 0.01f || r.y < bottom - 0.01f ||
                    r.y + r.h > top + 0.01f)
                    out.push_back(o->parent()->name() + "/" + b->name() + " " +
                                  std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                                  std::to_string(r.w) + "x" + std::to_string(r.h) + " in " +
                                  std::to_string(card.x) + "," + std::to_string(card.y) + " " +
                                  std::to_string(card.w) + "x" + std::to_string(card.h));
            }
        }
        return out;
    }
};

std::string lines(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& l : v) s += "\n  " + l;
    return s;
}

}  // namespace

TEST_F(Frames, TheEmptyBoardsMessageLiesUnderTheTenRowsOnTheCard) {
    launch("MainMenu");
    const eng::GameObject* plate = nullptr;
    for (const auto& o : engine->objects())
        if (o->name() == ScoreModuleHandler::EMPTY_TEXT) plate = o.get();
    ASSERT_NE(plate, nullptr);
    const eng::RefRect message = eng::referenceRectOf(*plate);
    const eng::RefRect card = eng::referenceRectOf(*plate->parent());
    EXPECT_GE(message.y, card.y + card.h * 24 / 256) << "inside the light ring of the card";
    for (int row = 1; row <= ScoreModuleHandler::ROWS; ++row) {
        const eng::GameObject* r = nullptr;
        for (const auto& o : engine->objects())
            if (o->name() == ScoreModuleHandler::ROW_PREFIX + std::to_string(row)) r = o.get();
        ASSERT_NE(r, nullptr) << row;
        const eng::RefRect at = eng::referenceRectOf(*r);
        EXPECT_GE(at.y, message.y + message.h) << "row " << row << " stays clear of the message";
    }
}

TEST_F(Frames, EveryDialogsButtonsLieOnItsCard) {
    for (const char* scene : {"MainMenu", "MainGame"}) {
        launch(scene);
        const auto off = buttonsOffTheirCard();
        EXPECT_TRUE(off.empty()) << scene << lines(off);
    }
}
