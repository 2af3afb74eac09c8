// Runs a fuzz target's entry point over every saved input in regressions/: each input once
// broke an invariant or crashed, and must not again. Runs in the ordinary test build, once
// per target (FUZZ_INPUTS_ONLY leaves out the tests of the shared helpers the second time).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace skelda::fuzz {
namespace {

TEST(FuzzRegressions, EverySavedInputPasses) {
    std::filesystem::path folder = std::filesystem::path(FUZZ_DIR) / "regressions";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        // A broken invariant aborts the process; ctest reports it with the file name above.
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()),
                                         input.size()),
                  0);
        ++count;
    }
    EXPECT_GT(count, 0) << "no saved inputs in " << folder;
}

#ifndef FUZZ_INPUTS_ONLY
TEST(FuzzSupport, TagBalanceSeesMisnestedAndUnclosedTags) {
    EXPECT_TRUE(writer_tags_balance("<p>a <em>b</em><br />\n<img src=\"x\" alt=\"\" /></p>\n"));
    EXPECT_FALSE(writer_tags_balance("<p><em>a</p></em>"));
    EXPECT_FALSE(writer_tags_balance("<ul>\n<li>a</li>\n"));
    EXPECT_FALSE(writer_tags_balance("a < b"));
}

TEST(FuzzSupport, Utf8ValidityRejectsOverlongSurrogatesAndTruncation) {
    EXPECT_TRUE(is_valid_utf8("Le Ch\xC3\xA2teau \xF0\x9F\x98\x80"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong "/"
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(is_valid_utf8("\xE2\x82"));          // truncated
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
}
#endif

}  // namespace
}  // namespace skelda::fuzz
