// The desktop's one-button alert: it answers once however it is closed, and an answer that
// opens the next alert is no loop.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "android/TarnDialogHandler.h"

TEST_F(ScreensFixture, AnAlertAnswersOnceHoweverItIsClosed) {
    launch("MainGame");
    std::vector<bool> presses;
    TarnDialogHandler& alert = TarnDialogHandler::getInstance();
    alert._mDialogEvent.add("presses", [&](bool positive) {
        presses.push_back(positive);
        // The first answer shows the next alert at once, as a verdict after a refusal might.
        if (presses.size() == 1) alert.showAlertDialogOneButton("OK", "Note", "Second");
    });
    alert.showAlertDialogOneButton("OK", "Note", "First");
    ASSERT_TRUE(shown("TarnAlertDialog"));

    // Back and a tap on the button in the same frame: one answer, the button's or back's.
    play("0.02 back\n0.02 click AlertButton\n", 3);
    ASSERT_EQ(presses.size(), 1u);
    ASSERT_TRUE(shown("TarnAlertDialog")) << "the second alert";
    EXPECT_EQ(traced("alert").back()["message"], "Second");

    tap("AlertButton");
    steps(2);
    EXPECT_EQ(presses, (std::vector<bool>{presses[0], true}));
    EXPECT_FALSE(shown("TarnAlertDialog"));
    steps(5);
    EXPECT_EQ(presses.size(), 2u) << "nothing more afterwards";
    EXPECT_EQ(traced("alert_closed").size(), 2u);
}
