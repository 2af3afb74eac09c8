#include "markdown/detail/inline_link_syntax.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skelda {
namespace {

// A destination is read sixteen bytes at a time in long texts and byte by byte in short
// ones: every byte, placed after plain bytes or before them, at the start of a sixteen-byte
// piece or inside one, must end, continue or spoil the destination alike in both.
TEST(ScanLinkDestination, EveryByteActsAlikeInShortAndLongTexts) {
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        const std::string tail = std::string(1, byte) + "x)";
        TextRange short_range;
        const std::size_t short_end = scan_link_destination("x" + tail, 0, short_range);
        for (std::size_t before : {15u, 16u, 20u, 40u}) {
            const std::string text = std::string(before, 'x') + tail + std::string(30, 'x');
            TextRange long_range;
            const std::size_t long_end = scan_link_destination(text, 0, long_range);
            const std::size_t shift = before - 1;
            // Past the short text's end lie only more plain bytes in the long one, so a
            // destination that ran to the short end runs on to the long end.
            if (short_end == 4) {
                EXPECT_EQ(long_end, text.size()) << "byte " << value << " after " << before;
                continue;
            }
            ASSERT_EQ(long_end == NO_MATCH, short_end == NO_MATCH) << "byte " << value;
            if (short_end == NO_MATCH)
                continue;
            EXPECT_EQ(long_end, short_end + shift) << "byte " << value << " after " << before;
            EXPECT_EQ(long_range.begin, short_range.begin);
            EXPECT_EQ(long_range.end, short_range.end + shift);
        }
    }
}

}  // namespace
}  // namespace skelda
