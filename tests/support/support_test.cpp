// The shared helpers that decide whether other tests pass or leave things behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/first_difference.hpp"
#include "support/lines.hpp"
#include "support/occurrences.hpp"
#include "support/temp_dir.hpp"

namespace skelda::testing {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsFreshAndGoesWithEverythingInIt) {
    // Copied out of the inner scope, because the path is still needed after both folders are gone.
    std::string kept;
    {
        TempDir one("support"), other("support");
        kept = one.path();
        EXPECT_NE(one.path(), other.path());
        EXPECT_TRUE(fs::is_directory(one.path()));
        EXPECT_TRUE(fs::is_empty(one.path()));
        EXPECT_EQ(one.dir(), one.path() + "/");
        EXPECT_TRUE(fs::path(one.path()).filename().string().starts_with("skelda-support-"));
        // A tree that a test locked: folders without any permission, one inside another
        // (which only a user other than root cannot empty as it is).
        fs::create_directories(one.dir() + "a/b");
        // The unnamed stream is destroyed at the end of this statement, so the file is written and
        // closed before its folder is locked.
        std::ofstream(one.dir() + "a/b/page.html") << "x";
        // The inner folder is locked first: once "a" has no permissions, a user other than root
        // could not reach "a/b" to change it.
        ASSERT_EQ(::chmod((one.dir() + "a/b").c_str(), 0), 0);
        ASSERT_EQ(::chmod((one.dir() + "a").c_str(), 0), 0);
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(SplitLines, FinalLineBreakEndsTheLastLine) {
    // An empty text gives no line at all, while a lone "\n" gives one empty line.
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\n", {"a", ""}},
        {"\r\n", {"\r"}},  // only "\n" cuts
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(split_lines(text), lines) << text;
}

TEST(FirstDifference, NamesThePlaceWhereTextsPart) {
    EXPECT_EQ(first_difference("same", "same"), "");
    EXPECT_EQ(first_line_difference("same\n", "same\n"), "");

    // The 1000 equal bytes put the difference at 1000 + 2 = 1002, counted from 0, and make each
    // text far longer than the 400 bytes the message must stay under.
    const std::string long_text(1000, 'x');
    const std::string bytes = first_difference(long_text + "abc", long_text + "abd");
    EXPECT_NE(bytes.find("sizes 1003 (expected) and 1003 (actual)"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("first difference at byte 1002"), std::string::npos) << bytes;
    EXPECT_LT(bytes.size(), 400u) << "shows the place, not the texts";
    // Where one text is the start of the other, they part at the length of the shorter one, here
    // 2.
    EXPECT_NE(first_difference("ab", "abc").find("at byte 2"), std::string::npos);

    const std::string lines = first_line_difference("1\n2\n3\n4\n5\n", "1\n2\n3\nfour\n5\n");
    EXPECT_NE(lines.find("first difference at line 4"), std::string::npos) << lines;
    EXPECT_NE(lines.find("> 4 | 4\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("> 4 | four\n"), std::string::npos) << lines;
    // The actual text runs out after its first line, so the message has to name the end where "b"
    // has no counterpart.
    EXPECT_NE(first_line_difference("a\nb\n", "a\n").find("end of text"), std::string::npos);
}

// Counting every starting position would give 3 for "aa" in "aaaa".
TEST(CountOf, CountsPlacesThatDoNotOverlap) {
    EXPECT_EQ(count_of("aaaa", "aa"), 2u);
    EXPECT_EQ(count_of("{{ a }} {{ b }}", "{{"), 2u);
    EXPECT_EQ(count_of("abc", "d"), 0u);
    EXPECT_EQ(count_of("abc", ""), 0u);
}

}  // namespace
}  // namespace skelda::testing
