// Stored preferences on a real SQLite file: damage, kills, a full disk, a read-only folder.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "OwnDisk.h"
#include "TempDir.h"
#include "engine/core/Prefs.h"

using namespace eng;
namespace fs = std::filesystem;

// Exercises the preference store on real files, from plain reopening to a killed writer, damaged
// files and a disk that is full or read-only. Each test works in its own TempDir and judges what
// was stored by opening the path again. The kill and disk tests need a second process: the first
// forks a writer that counts its finished writes through a pipe, the others run their body inside
// withOwnDisk, which sends a JSON answer back. The expectations are then checked in the parent.
TEST(Prefs, ValuesSurviveReopenAndTypesAreKeptApart) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite";
    {
        // The enclosing block ends this handle before the second open, so the later reads come
        // from the file and not from this object's memory.
        auto p = Prefs::open(file);
        ASSERT_TRUE(p->persistent());
        EXPECT_EQ(p->getInt("time", 60), 60) << "absent key answers the default";
        EXPECT_TRUE(p->setInt("time", 120));
        EXPECT_TRUE(p->setString("player_name", "Bo Lee"));
        EXPECT_TRUE(p->setInt("far", 2));
        EXPECT_TRUE(p->deleteKey("far"));
        // The quote and the SQL after it must come back unchanged, which would fail if the value
        // were pasted unescaped into a statement.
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

// Checks the batch by its result: 58 values go in through one setMany call, and after a reopen
// each key must return its own text.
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

// The child reports an index only after its write call has returned, so each number the parent
// reads stands for a finished write. The parent kills the child at an arbitrary point, reopens the
// file and requires every index up to the last one it received.
TEST(Prefs, EveryWriteThatReturnedSurvivesAKill) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite";
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the child's read end closed, a parent that dies leaves the pipe without a reader,
        // and the endless loop below stops at its next report.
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
            // The report must stay after the store call; sent earlier, it would let the parent
            // count a write that might not have finished. _exit leaves without running the test
            // runner's cleanup in the copied process.
            if (write(pipeFd[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    // While the parent held this end open, read could never see end of file if the child died
    // early.
    close(pipeFd[1]);
    // Indexes start at 0 and arrive in order, so 150 reads leave last at 149. The child may have
    // written further by the time it is killed; those extra values are not checked.
    int last = -1, got = 0;
    while (got < 150 && read(pipeFd[0], &last, sizeof last) == sizeof last) ++got;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFd[0]);
    // A child that left through _exit fails here, so the test does not pass on a writer that
    // stopped by itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 100);

    std::string message;
    auto p = Prefs::open(file, &message);
    EXPECT_EQ(message, "") << "the file opens clean after the kill";
    for (int i = 0; i <= last; ++i) {
        // This split must mirror the writer's. For i = 20 both batch keys hold 20; for i = 27
        // key_27 holds 200 times 'b', since 27 % 26 = 1.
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

// Each case ruins the path in its own way before the store is opened. Open must report the damage,
// keep the ruined file or folder under a new name, and go on with an empty store at the original
// path that accepts writes.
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
                 // 200 values of 100 characters make the file larger than the part overwritten
                 // below, and the block closes the store before its bytes are edited directly.
                 auto p = Prefs::open(f);
                 for (int i = 0; i < 200; ++i)
                     p->setString("k" + std::to_string(i), std::string(100, 'v'));
             }
             // Keep SQLite's magic but wreck the page size and the pages behind it.
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             // The magic fills bytes 0 to 15. The wreck covers 16 to 4111, inside the file, so its
             // size does not change and can be compared later.
             io.seekp(16);
             const std::string wreck(4096, '\xff');
             io.write(wreck.data(), static_cast<std::streamsize>(wreck.size()));
             // SQLite could restore good pages from a leftover write-ahead log, so it has to go
             // for the damage to last. Removing a file that does not exist is not an error here.
             fs::remove(fs::path(f.string() + "-wal"));
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir.path() / "prefs.sqlite";
        c.damage(file);
        // Both facts are taken before the open, because afterwards the path names the fresh store.
        const bool wasFolder = fs::is_directory(file);
        const auto before = wasFolder ? 0 : fs::file_size(file);

        std::string message;
        auto p = Prefs::open(file, &message);
        EXPECT_NE(message.find("is damaged"), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find("moved to"), std::string::npos) << c.what << ": " << message;
        fs::path aside;
        // The end of the new name is not known here, so the folder is searched by prefix. A
        // write-ahead log moved along with the file can match the prefix too and is skipped, or
        // aside might name the log.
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
        // p is still open here, so this second handle shows that the write is already visible to
        // others and does not wait for a close.
        auto again = Prefs::open(file);
        EXPECT_EQ(again->getInt("time", 60), 90) << c.what;
    }
}

namespace {

std::string bytesOf(const fs::path& file) {
    // A file that cannot be opened gives an empty string and no error.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A file with a few values, closed cleanly.
void storeSome(const fs::path& file) {
    // Two single values and 40 from the batch make the 42 that the full-disk test expects in the
    // message; k39, the last of the batch, is the one launch reads back.
    auto p = Prefs::open(file);
    p->setInt("time", 90);
    p->setString("player_name", "Bo Lee");
    std::vector<std::pair<std::string, PrefValue>> many;
    for (int i = 0; i < 40; ++i) many.emplace_back("k" + std::to_string(i), PrefValue{i});
    p->setMany(many);
}

// What a launch sees: its message, two stored values, and whether a write reached the disk.
nlohmann::json launch(const fs::path& file) {
    std::string message;
    auto p = Prefs::open(file, &message);
    // These reads come before the write below, so "time" shows what open loaded and not the 30
    // stored next.
    nlohmann::json seen{{"message", message},
                        {"time", p->getInt("time", 60)},
                        {"name", p->getString("player_name")},
                        {"k39", p->getInt("k39", -1)}};
    // "saved" is the write's own answer and "kept" reads the value back through the same handle;
    // false together with 30 means the value lives in memory only.
    seen["saved"] = p->setInt("time", 30);
    seen["kept"] = p->getInt("time", 60);
    return seen;
}

}  // namespace

// Two launches share a 512 KB disk, the first with no space left and the second after the filler
// is gone. The second must read 90 again, which shows that the 30 set on the full disk never
// reached the file.
TEST(Prefs, AFullDiskKeepsTheFileAndItsValues) {
    TempDir dir;
    const std::string answer = withOwnDisk(dir.path(), "512k", [](const fs::path& disk) {
        const fs::path file = disk / "prefs.sqlite";
        storeSome(file);
        const std::string before = bytesOf(file);
        {
            // Fill what is left of the disk.
            std::ofstream fill(disk / "fill", std::ios::binary);
            const std::string block(4096, 'f');
            // Flushing each block makes a full disk show up at once, where the loop can stop, and
            // not later from the stream's buffer.
            while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) &&
                   fill.flush()) {
            }
        }
        // launch has closed its store when it returns, so the bytes and names taken next also
        // cover what closing does to the disk.
        nlohmann::json full = launch(file);
        full["unchanged"] = bytesOf(file) == before;
        full["files"] = namesIn(disk);
        fs::remove(disk / "fill");
        nlohmann::json freed = launch(file);
        freed["files"] = namesIn(disk);
        return nlohmann::json{{"full", full}, {"freed", freed}};
    });
    // This check comes before parse, because a skip text is not JSON and would make parse throw.
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    const auto seen = nlohmann::json::parse(answer);
    ASSERT_FALSE(seen.contains("exception")) << answer;
    const auto& full = seen["full"];
    EXPECT_NE(full["message"].get<std::string>().find("cannot be written"), std::string::npos)
        << full["message"];
    EXPECT_NE(full["message"].get<std::string>().find("42 stored values are loaded"),
              std::string::npos)
        << full["message"];
    EXPECT_EQ(full["time"], 90) << "the stored values are read";
    EXPECT_EQ(full["name"], "Bo Lee");
    EXPECT_EQ(full["k39"], 39);
    EXPECT_EQ(full["saved"], false) << "a write says it did not reach the disk";
    EXPECT_EQ(full["kept"], 30) << "but lasts for the run";
    EXPECT_EQ(full["unchanged"], true) << "the file is never touched";
    EXPECT_NE(full["message"].get<std::string>().find("No space left on device"), std::string::npos)
        << full["message"];
    for (const auto& name : full["files"])
        EXPECT_EQ(name.get<std::string>().find("corrupt"), std::string::npos)
            << "nothing is moved aside: " << full["files"];

    const auto& freed = seen["freed"];
    EXPECT_EQ(freed["message"], "") << "space again: a normal launch";
    EXPECT_EQ(freed["time"], 90);
    EXPECT_EQ(freed["saved"], true);
    // Braces around one string make a one-element JSON array, so the folder must hold the database
    // and nothing else.
    EXPECT_EQ(freed["files"], (nlohmann::json{"prefs.sqlite"})) << "a clean close tidies up";
}

// Writes a full disk refused mid-run are kept and written once it has room again.
TEST(Prefs, WritesAFullDiskRefusedAreSavedOnceItHasRoom) {
    TempDir dir;
    const std::string answer = withOwnDisk(dir.path(), "512k", [](const fs::path& disk) {
        const fs::path file = disk / "prefs.sqlite";
        storeSome(file);
        auto p = Prefs::open(file);
        fillDisk(disk);
        nlohmann::json seen;
        seen["saved"] = p->setInt("top_player_classic", 900);
        seen["deleted"] = p->deleteKey("k1");
        seen["unsaved"] = p->hasUnsaved();
        seen["retryWhileFull"] = p->retryUnsaved();
        fs::remove(disk / "fill");
        seen["retry"] = p->retryUnsaved();
        seen["unsavedAfter"] = p->hasUnsaved();
        auto again = Prefs::open(file);
        seen["stored"] = again->getInt("top_player_classic", -1);
        seen["k1"] = again->hasKey("k1");
        return seen;
    });
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    const auto seen = nlohmann::json::parse(answer);
    ASSERT_FALSE(seen.contains("exception")) << answer;
    EXPECT_EQ(seen["saved"], false);
    EXPECT_EQ(seen["deleted"], false);
    EXPECT_EQ(seen["unsaved"], true);
    EXPECT_EQ(seen["retryWhileFull"], false);
    EXPECT_EQ(seen["retry"], true);
    EXPECT_EQ(seen["unsavedAfter"], false);
    EXPECT_EQ(seen["stored"], 900) << "the refused write reached the disk once it had room";
    EXPECT_EQ(seen["k1"], false) << "and so did the refused delete";
}

// The values are stored while the disk is writable, and the same mount then turns read-only, so
// the first launch meets a file it can read but not change. The second launch names a folder that
// does not exist and cannot be created, so that store has only its defaults and its memory.
TEST(Prefs, AReadOnlyFolderLoadsTheStoredValues) {
    TempDir dir;
    const std::string answer = withOwnDisk(dir.path(), "512k", [](const fs::path& disk) {
        const fs::path file = disk / "prefs.sqlite";
        storeSome(file);
        // The remount is refused while a file on the disk is open for writing, so storeSome must
        // have closed its store first. A failure is thrown, and so reaches the parent as an
        // exception that fails the test and is not taken for a skip.
        if (mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            throw std::runtime_error(std::string("remount: ") + std::strerror(errno));
        nlohmann::json seen = launch(file);
        seen["files"] = namesIn(disk);
        nlohmann::json none = launch(disk / "sub" / "prefs.sqlite");
        return nlohmann::json{{"stored", seen}, {"none", none}};
    });
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    const auto seen = nlohmann::json::parse(answer);
    ASSERT_FALSE(seen.contains("exception")) << answer;
    const auto& stored = seen["stored"];
    EXPECT_NE(stored["message"].get<std::string>().find("read-only"), std::string::npos)
        << stored["message"];
    EXPECT_EQ(stored["time"], 90);
    EXPECT_EQ(stored["name"], "Bo Lee");
    EXPECT_EQ(stored["k39"], 39);
    EXPECT_EQ(stored["saved"], false);
    EXPECT_EQ(stored["kept"], 30);
    EXPECT_EQ(stored["files"], (nlohmann::json{"prefs.sqlite"}));

    const auto& none = seen["none"];
    EXPECT_NE(none["message"].get<std::string>().find("settings last for this run only"),
              std::string::npos)
        << none["message"];
    EXPECT_EQ(none["time"], 60) << "no file: defaults";
    EXPECT_EQ(none["kept"], 30);
}
