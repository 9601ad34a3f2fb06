// Stored preferences on a real SQLite file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "engine/core/Prefs.h"

using namespace eng;
namespace fs = std::filesystem;

TEST(Prefs, ValuesSurviveReopenAndTypesAreKeptApart) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite";
    {
        auto p = Prefs::open(file);
        ASSERT_TRUE(p->persistent());
        EXPECT_EQ(p->getInt("time", 60), 60) << "absent key answers the default";
        EXPECT_TRUE(p->setInt("time", 120));
        EXPECT_TRUE(p->setString("player_name", "Bo Lee"));
        EXPECT_TRUE(p->setInt("far", 2));
        EXPECT_TRUE(p->deleteKey("far"));
        EXPECT_TRUE(p->setString("quote", "it's; DROP TABLE prefs; --"));
    }
    auto p = Prefs::open(file);
    EXPECT_EQ(p->getInt("time", 60), 120);
    EXPECT_EQ(p->getString("player_name", "nothing"), "Bo Lee");
    EXPECT_EQ(p->getString("quote"), "it's; DROP TABLE prefs; --");
    EXPECT_FALSE(p->hasKey("far"));
    EXPECT_EQ(p->getInt("player_name", 7), 7) << "an integer read of a string answers the default";
    EXPECT_EQ(p->getString("time", "x"), "x") << "a string read of an integer answers the default";
    EXPECT_TRUE(p->hasKey("time"));
}

TEST(Prefs, BatchWriteIsOneTransaction) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite";
    std::vector<std::pair<std::string, PrefValue>> texts;
    for (int i = 0; i < 58; ++i)
        texts.emplace_back("text_" + std::to_string(i),
                           PrefValue{std::string("t") + std::to_string(i)});
    {
        auto p = Prefs::open(file);
        EXPECT_TRUE(p->setMany(texts));
    }
    auto p = Prefs::open(file);
    for (int i = 0; i < 58; ++i)
        EXPECT_EQ(p->getString("text_" + std::to_string(i)), "t" + std::to_string(i));
}

TEST(Prefs, EveryWriteThatReturnedSurvivesAKill) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite";
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        auto p = Prefs::open(file);
        for (int i = 0;; ++i) {
            // Alternate a growing batch and single writes so the kill can land in either.
            if (i % 10 == 0) {
                p->setMany({{"batch_a_" + std::to_string(i), PrefValue{i}},
                            {"batch_b_" + std::to_string(i), PrefValue{i}}});
            } else {
                p->setString("key_" + std::to_string(i),
                             std::string(200, static_cast<char>('a' + i % 26)));
            }
            if (write(pipeFd[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    close(pipeFd[1]);
    int last = -1, got = 0;
    while (got < 150 && read(pipeFd[0], &last, sizeof last) == sizeof last) ++got;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFd[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 100);

    std::string message;
    auto p = Prefs::open(file, &message);
    EXPECT_EQ(message, "") << "the file opens clean after the kill";
    for (int i = 0; i <= last; ++i) {
        if (i % 10 == 0) {
            EXPECT_EQ(p->getInt("batch_a_" + std::to_string(i), -1), i);
            EXPECT_EQ(p->getInt("batch_b_" + std::to_string(i), -1), i);
        } else {
            EXPECT_EQ(p->getString("key_" + std::to_string(i)),
                      std::string(200, static_cast<char>('a' + i % 26)))
                << "write " << i << " had returned before the kill";
        }
    }
}

TEST(Prefs, DamagedFileIsMovedAsideNeverOverwritten) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    const std::string junk(5000, 'x');
    const Case cases[] = {
        {"not a database", [&](const fs::path& f) { std::ofstream(f) << junk; }},
        {"a folder in its place", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
        {"a header torn in half",
         [](const fs::path& f) {
             {
                 auto p = Prefs::open(f);
                 for (int i = 0; i < 200; ++i)
                     p->setString("k" + std::to_string(i), std::string(100, 'v'));
             }
             // Keep SQLite's magic but wreck the page size and the pages behind it.
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             io.seekp(16);
             const std::string wreck(4096, '\xff');
             io.write(wreck.data(), static_cast<std::streamsize>(wreck.size()));
             fs::remove(fs::path(f.string() + "-wal"));
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir.path() / "prefs.sqlite";
        c.damage(file);
        const bool wasFolder = fs::is_directory(file);
        const auto before = wasFolder ? 0 : fs::file_size(file);

        std::string message;
        auto p = Prefs::open(file, &message);
        EXPECT_NE(message.find("moved to"), std::string::npos) << c.what << ": " << message;
        fs::path aside;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind("prefs.sqlite.corrupt-", 0) == 0 &&
                entry.path().extension() != ".sqlite-wal")
                aside = entry.path();
        ASSERT_FALSE(aside.empty()) << c.what;
        if (wasFolder)
            EXPECT_TRUE(fs::is_directory(aside / "inside")) << c.what;
        else
            EXPECT_EQ(fs::file_size(aside), before)
                << c.what << ": the damaged file is kept as it was";

        EXPECT_TRUE(p->persistent()) << c.what;
        EXPECT_EQ(p->getInt("time", 60), 60) << c.what << ": defaults";
        EXPECT_TRUE(p->setInt("time", 90)) << c.what << ": a fresh file takes writes";
        auto again = Prefs::open(file);
        EXPECT_EQ(again->getInt("time", 60), 90) << c.what;
    }
}
