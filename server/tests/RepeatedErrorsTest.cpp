// The log of a failure that repeats: one line at once, then one per interval with a count.
#include "RepeatedErrors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "TextRules.h"

namespace hoops::server {
namespace {

std::vector<std::string> linesOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::vector<std::string> lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file)) lines.emplace_back(buffer);
    return lines;
}

TEST(RepeatedErrors, LogsTheFirstAtOnceAndTheRestAsOneCountPerInterval) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        RepeatedErrors errors("storage failing", "submission refused", "submissions refused",
                              std::chrono::milliseconds(300), file);
        for (int i = 1; i <= 16500; ++i) errors.report("disk full " + std::to_string(i));
        auto lines = linesOf(file);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "hoops-server: storage failing: a submission refused: disk full 1\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        lines = linesOf(file);
        ASSERT_EQ(lines.size(), 2u) << "quiet intervals write nothing";
        EXPECT_EQ(lines[1],
                  "hoops-server: storage failing: 16,499 more submissions refused in the last "
                  "0.3 s (the last: disk full 16500)\n");
        // After a quiet interval the next failure is written at once again; the count still
        // held is written when the log goes.
        errors.report("away\x1b[2J\r\nforged line");
        errors.report("again");
    }
    auto lines = linesOf(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2],
              "hoops-server: storage failing: a submission refused: away\\x1b[2J\\x0d\\x0aforged "
              "line\n");
    EXPECT_EQ(lines[3],
              "hoops-server: storage failing: 1 more submission refused in the last 0.3 s (the "
              "last: again)\n");
    std::fclose(file);
}

TEST(RepeatedErrors, LogSafeEscapesControlsAndBrokenUtf8AndKeepsTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},
        {"bell\a esc\x1b[31m", "bell\\x07 esc\\x1b[31m"},
        {"cr\r lf\n tab\t", "cr\\x0d lf\\x0a tab\\x09"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\u009b2J"},
        {"broken \xff\xc3", "broken \\xff\\xc3"},
        {"\xc3\x85land \xe2\x82\xac \xf0\x9f\x8f\x80",
         "\xc3\x85land \xe2\x82\xac \xf0\x9f\x8f\x80"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(logSafe(text), expected) << text;
}

}  // namespace
}  // namespace hoops::server
