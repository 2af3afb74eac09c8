/*
 * Checks the character classes at their less obvious edges, decoding in both directions over one-
 * to four-byte characters and broken sequences, and the replacement of code points that UTF-8
 * cannot encode.
 */
#include "markdown/detail/unicode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skelda {
namespace {

TEST(Unicode, PunctuationIncludesSymbols) {
    for (char32_t c : {U'!', U'~', U'«', U'»', U'’', U'€', U'£', U'+', U'©', U'–'})
        EXPECT_TRUE(is_unicode_punctuation(c)) << static_cast<std::uint32_t>(c);
    // The no-break space is a separator, so it counts as whitespace and not as punctuation.
    for (char32_t c : {U'a', U'é', U'5', U' ', U'\u00A0', U'字'})
        EXPECT_FALSE(is_unicode_punctuation(c)) << static_cast<std::uint32_t>(c);
}

TEST(Unicode, WhitespaceIncludesNoBreakSpaces) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\f', U'\r', U'\u00A0', U'\u202F', U'\u3000'})
        EXPECT_TRUE(is_unicode_whitespace(c)) << static_cast<std::uint32_t>(c);
    // U+200B is a format character rather than a space separator, and the vertical tab is left out
    // of the ASCII list.
    for (char32_t c : {U'a', U'\v', U'\u200B', U'.'})
        EXPECT_FALSE(is_unicode_whitespace(c)) << static_cast<std::uint32_t>(c);
}

TEST(Unicode, DecodesForwardAndBackward) {
    // The characters start at offsets 0, 1, 3 and 6, which the positions below rely on.
    std::string text = "a\u00E9\u20AC\U0001F600";  // 1, 2, 3 and 4 bytes
    EXPECT_EQ(character_at(text, 1).code, U'é');
    EXPECT_EQ(character_at(text, 1).length, 2u);
    EXPECT_EQ(character_at(text, 6).code, U'\U0001F600');
    EXPECT_EQ(character_before(text, text.size()), U'\U0001F600');
    EXPECT_EQ(character_before(text, 6), U'€');
    EXPECT_EQ(character_before(text, 1), U'a');
    // Broken sequences decode as U+FFFD of one byte.
    std::string broken = "a\xE2\x82z\x80";
    // E2 announces three bytes, but "z" follows after two.
    EXPECT_EQ(character_at(broken, 1).code, U'\uFFFD');
    EXPECT_EQ(character_at(broken, 1).length, 1u);
    EXPECT_EQ(character_before(broken, broken.size()), U'\uFFFD');
}

TEST(Unicode, AppendUtf8ReplacesInvalidCodePoints) {
    std::string out;
    append_utf8(U'é', out);
    append_utf8(0xD800, out);
    // 0x110000 is the first value past the Unicode range.
    append_utf8(0x110000, out);
    EXPECT_EQ(out, "\u00E9\uFFFD\uFFFD");
}

}  // namespace
}  // namespace skelda
