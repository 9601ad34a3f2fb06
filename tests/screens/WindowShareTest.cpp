// The share button in a real window under a virtual display: the text goes to the window's
// clipboard and a message says so.
#include <gtest/gtest.h>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"

TEST(Window, ShareCopiesTheTextToTheClipboard) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the windowed game cannot "
                        "be run here";
    TempDir dir;
    writeText(dir.path() / "script.txt", "1.2 click tarn_dialog_no\n1.5 click ShareButton\n");
    writeText(dir.path() / "settings.toml", serverSettings());
    const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1024x1024x24' " +
                            shellQuote(HOOPS_BINARY) + " --until 2 --data-dir " +
                            shellQuote((dir.path() / "data").string()) + " --input " +
                            shellQuote((dir.path() / "script.txt").string()) + " --settings " +
                            shellQuote((dir.path() / "settings.toml").string()) + " --trace " +
                            shellQuote((dir.path() / "trace.jsonl").string()) + " >/dev/null 2>&1";
    ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    std::vector<nlohmann::json> shared, toasts;
    std::ifstream in(dir.path() / "trace.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto e = nlohmann::json::parse(line);
        if (e["event"] == "share") shared.push_back(e);
        if (e["event"] == "toast") toasts.push_back(e);
    }
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]["clipboard"], true) << "the window's clipboard took it";
    EXPECT_EQ(shared[0]["title"], "Share Via");
    EXPECT_EQ(shared[0]["subject"], "Game for You");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]["text"], "Share Via: copied to the clipboard, paste it anywhere");
}
