// The sixteen-at-a-time searches and counts against the plain byte-by-byte answers, on
// texts of every length around the 16-byte pieces and on long runs.
#include "markdown/detail/byte_search.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skelda {
namespace {

std::size_t spaces_by_hand(const std::string& text) {
    std::size_t count = 0;
    for (char c : text)
        count += (c == ' ' || c == '\t') ? 1 : 0;
    return count;
}

TEST(ByteSearch, CountsEveryHitOfLongAndShortTexts) {
    // Texts of spaces only reach 255 hits per byte lane (a lane that wrapped would lose
    // 256); the mixed ones put hits and other bytes at every place of a piece.
    const std::size_t sizes[] = {0,  1,        15,           16,       17,   31,
                                 33, 255 * 16, 255 * 16 + 1, 256 * 16, 5000, 70000};
    for (std::size_t size : sizes) {
        const std::string spaces(size, ' ');
        EXPECT_EQ((count_bytes_of<' ', '\t'>(spaces.data(), spaces.data() + size)), size);
        std::string mixed;
        for (std::size_t i = 0; i < size; ++i)
            mixed.push_back("a \tb\xC3\xA9 "[i % 7]);
        EXPECT_EQ((count_bytes_of<' ', '\t'>(mixed.data(), mixed.data() + size)),
                  spaces_by_hand(mixed))
            << "size " << size;
    }
}

}  // namespace
}  // namespace skelda
