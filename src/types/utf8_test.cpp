#include "types/utf8.hpp"

#include <gtest/gtest.h>

namespace skelda {
namespace {

constexpr std::string_view FFFD = "\xEF\xBF\xBD";

struct Utf8Case {
    std::string bytes;
    bool valid;
    std::string lossy;
};

TEST(Utf8Test, ValidityAndLossyConversion) {
    const std::string r(FFFD);
    const Utf8Case cases[] = {
        {"", true, ""},
        {"Taverne.md", true, "Taverne.md"},
        {"Zo\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x98\x80", true,
         "Zo\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x98\x80"},
        {"\xEF\xBF\xBD", true, r},                       // U+FFFD itself is valid
        {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last scalar value
        {"Caf\xE9.md", false, "Caf" + r + ".md"},        // Latin-1 e acute
        {"\xFF", false, r},
        {"a\xC3", false, "a" + r},                   // truncated at the end
        {"\xE2\x82x", false, r + "x"},               // truncated 3-byte sequence: one replacement
        {"\xF0\x9F\x98", false, r},                  // truncated 4-byte sequence: one replacement
        {"\x80\x80", false, r + r},                  // lone continuation bytes, one each
        {"\xC0\xAF", false, r + r},                  // overlong "/"
        {"\xE0\x80\xAF", false, r + r + r},          // overlong in three bytes
        {"\xED\xA0\x80", false, r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
        {"\xF5\x80", false, r + r},
        // Inside longer text, past runs of ASCII that are checked eight bytes at a time.
        {"Une longue phrase \xC3\xA9t\xC3\xA9 puis \xC3(", false,
         "Une longue phrase \xC3\xA9t\xC3\xA9 puis " + r + "("},
        {"12345678\xC3\xA9\xC3\xA9"
         "12345678\xC3",
         false,
         "12345678\xC3\xA9\xC3\xA9"
         "12345678" +
             r},
        {"12345678\xDF\xBF\xC2\x80 fin", true, "12345678\xDF\xBF\xC2\x80 fin"},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(to_utf8_lossy(c.bytes), c.lossy) << c.bytes;
        EXPECT_TRUE(is_valid_utf8(to_utf8_lossy(c.bytes))) << c.bytes;
    }
}

TEST(Utf8Test, ValidityHoldsWhereverASequenceFallsAgainstTheWordsChecked) {
    // The check passes over ASCII eight bytes at a time; a sequence, good or
    // bad, at every offset of a longer text must get the same answer as the byte-by-byte
    // conversion gives.
    const std::string_view sequences[] = {"\xC3\xA9",     "\xE2\x80\x99", "\xF0\x9F\x98\x80",
                                          "\xFF",         "\xC3",         "\xE2\x80",
                                          "\xED\xA0\x80", "\xC0\xAF",     "\x80"};
    for (std::string_view sequence : sequences) {
        for (std::size_t offset = 0; offset <= 40; ++offset) {
            std::string text(48, 'a');
            text.insert(offset, sequence);
            const bool expected = to_utf8_lossy(text) == text;
            EXPECT_EQ(is_valid_utf8(text), expected) << "offset " << offset;
            text.resize(offset + sequence.size());  // the sequence at the very end
            EXPECT_EQ(is_valid_utf8(text), to_utf8_lossy(text) == text) << "offset " << offset;
        }
    }
}

TEST(Utf8Test, DecodingGivesScalarValuesAndSkipsIllFormedPartsWhole) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x82x\xFF";
    const std::u32string expected = {U'a', U'é', U'€', U'\U0001F600', U'\uFFFD', U'x', U'\uFFFD'};
    std::u32string decoded;
    for (std::size_t pos = 0; pos < text.size();)
        decoded.push_back(decode_utf8(text, pos));
    EXPECT_EQ(decoded, expected);
}

}  // namespace
}  // namespace skelda
