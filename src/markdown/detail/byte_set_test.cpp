// The search for the next byte of a set: sixteen at a time, with the last piece read over
// bytes already passed, it must stop where the byte-by-byte search stops.
#include "markdown/detail/byte_set.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace skelda {
namespace {

// Every byte that is not in `set`, in turn: the non-ASCII ones share their low nibbles
// with the members, and those of a member's high nibble share the column of its bit.
std::string non_members(const ByteSet& set) {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        if (!set.contains(static_cast<unsigned char>(byte)))
            bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

// Checks `find` from every start of texts of 0 to 47 bytes holding one member at every
// place, or none.
void expect_finds_as_byte_by_byte(const ByteSet& set, unsigned char member) {
    const std::string filler = non_members(set);
    for (std::size_t size = 0; size < 48; ++size) {
        for (std::size_t place = 0; place <= size; ++place) {
            std::string text;
            for (std::size_t i = 0; i < size; ++i)
                text.push_back(filler[(i * 7 + size) % filler.size()]);
            if (place < size)
                text[place] = static_cast<char>(member);
            for (std::size_t at = 0; at <= size; ++at) {
                const std::size_t expected = place >= at ? place : size;
                ASSERT_EQ(set.find(text.data(), at, size), expected)
                    << "size " << size << ", member at " << place << ", from " << at;
            }
        }
    }
}

TEST(ByteSet, FindsTheFirstMemberFromAnyStart) {
    ByteSet syntax;
    for (unsigned char byte : std::string_view("\n\\&`<*_[]!~^$='\"-.", 18))
        syntax.add(byte);
    syntax.add(0);
    for (unsigned char member : std::string_view("\n\\&`<*_[]!~^$='\"-.", 18))
        expect_finds_as_byte_by_byte(syntax, member);
    expect_finds_as_byte_by_byte(syntax, 0);

    ByteSet extremes;  // the first and last ASCII bytes
    extremes.add(0);
    extremes.add(0x7F);
    expect_finds_as_byte_by_byte(extremes, 0x7F);
}

TEST(ByteSet, RemovedAndNonAsciiMembers) {
    ByteSet set;
    set.add('|');
    set.add('~');
    set.remove('|');
    EXPECT_FALSE(set.contains('|'));
    const std::string text = std::string(40, 'a') + "|" + std::string(20, 'b') + "~";
    EXPECT_EQ(set.find(text.data(), 0, text.size()), text.size() - 1);

    // A non-ASCII member is found too, by the byte-by-byte search.
    set.add(0xC3);
    expect_finds_as_byte_by_byte(set, 0xC3);
    expect_finds_as_byte_by_byte(set, '~');
}

}  // namespace
}  // namespace skelda
