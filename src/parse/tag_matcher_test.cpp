/*
 * Runs texts through the tag search and compares the tags found with the expected ones. The table
 * tests build a pattern, then a matcher over it, and give each text to find_tags and to
 * contains_tag, whose answer must agree with whether the expected list is empty. The remaining
 * tests cover the expression itself, a very long tag, two matchers sharing one pattern, and moves.
 */
#include "parse/tag_matcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace skelda {
namespace {

using Tags = std::vector<std::string>;

// Copies the views into owned strings, the element type of the expected lists, after checking that
// each view lies inside `text`.
Tags find_tags(const TagMatcher& matcher, std::string_view text) {
    Tags tags;
    for (const std::string_view tag : matcher.find_all(text)) {
        EXPECT_GE(tag.data(), text.data()) << "a view into the text";
        EXPECT_LE(tag.data() + tag.size(), text.data() + text.size());
        tags.emplace_back(tag);
    }
    return tags;
}

TEST(TagPattern, IsTheSeventeenCharacterExpression) {
    EXPECT_EQ(TAG_PATTERN, "#[\\p{L}\\p{N}\\-_]+");
    // Each doubled backslash in the literal is one character: 5 for each \p{..} class, 2 for the
    // escaped hyphen, and 1 each for "#", "[", "_", "]" and "+" make 17.
    EXPECT_EQ(TAG_PATTERN.size(), 17u);
}

// In "##lieu" the match fails at offset 0, since the class needs a character and "#" is not in it,
// then succeeds at offset 1 with "#lieu".
TEST(TagMatcher, FindsLeftmostLongestNonOverlappingTags) {
    const std::vector<std::pair<std::string, Tags>> cases = {
        {"#pnj, #ville.", {"#pnj", "#ville"}},
        {"#a--b_c", {"#a--b_c"}},
        {"x#y", {"#y"}},
        {"##lieu", {"#lieu"}},
        {"#", {}},
        {"#.", {}},
        {"#,", {}},
        {"# titre", {}},
        {"#'a", {}},
        {"", {}},
        {"sans tag", {}},
        {"#Zoé", {"#Zoé"}},
        {"#été-2", {"#été-2"}},
        {"#\u216B", {"#\u216B"}},              // Ⅻ, a letter-like number (Nl)
        {"#x\u00B2", {"#x\u00B2"}},            // superscript two (No)
        {"#caf\u00E9\u2615", {"#caf\u00E9"}},  // an emoji ends the tag
        {"#cafe\u0301", {"#cafe"}},            // a combining mark (Mn) ends the tag
        {"#a#b", {"#a", "#b"}},                // the second "#" is not allowed inside a tag
        {"#a€b #c$ #d+e", {"#a", "#c", "#d"}},
        {"#Ünïcødé_42 et #MJ", {"#Ünïcødé_42", "#MJ"}},
        {"#\u65E5\u672C #\u0661\u0662", {"#\u65E5\u672C", "#\u0661\u0662"}},  // Lo, Nd
        {"\uFF03full", {}},                  // only U+0023 starts a tag
        {"#A\u02B0", {"#A\u02B0"}},          // a modifier letter (Lm)
        {"#\U0001D400x", {"#\U0001D400x"}},  // a mathematical letter outside the BMP (Lu)
        {"fin #x", {"#x"}},
        {"#x\n#y", {"#x", "#y"}},
    };
    // The matcher points to the pattern's compiled code, so the pattern is declared first and
    // destroyed last.
    const TagPattern pattern;
    const TagMatcher matcher(pattern);
    for (const auto& [text, tags] : cases) {
        EXPECT_EQ(find_tags(matcher, text), tags) << text;
        EXPECT_EQ(matcher.contains_tag(text), !tags.empty()) << text;
    }
}

// For "#123a" the inner lookahead refuses "123" before "a", and also the shorter "12" before "3"
// because numbers are in its class, so the tag stands. For "#123" nothing follows the digits, so
// it is dropped.
TEST(TagMatcher, ObsidianTagsStartATextOrFollowABlankAndAreNotNumbersOnly) {
    const std::vector<std::pair<std::string, Tags>> cases = {
        {"#pnj, #ville.", {"#pnj", "#ville"}},
        {"#lieu/ville et #a/b/c", {"#lieu/ville", "#a/b/c"}},
        {"#a--b_c", {"#a--b_c"}},
        {"Il voit #Zoé\u00A0#été-2", {"#Zoé", "#été-2"}},  // a no-break space is a blank
        {"ligne\n#suite\t#tab", {"#suite", "#tab"}},
        // Not after a blank: an address's fragment, a word, another tag.
        {"https://x.org/wind-walk#c15", {}},
        {"page#c15 x#y", {}},
        {"##lieu", {}},
        {"#a#b", {"#a"}},
        {"(#pnj) \"#x\"", {}},
        // Numbers only are no tags; a number with anything else is one.
        {"#123 #2024", {}},
        {"#123a #1-2 #2024/05 #x1", {"#123a", "#1-2", "#2024/05", "#x1"}},
        {"#\u0661\u0662 #\u216B", {}},  // Nd and Nl numbers alone
        {"#", {}},
        {"# titre", {}},
        {"#.", {}},
        {"#caf\u00E9\u2615", {"#caf\u00E9"}},
        {"#MJ", {"#MJ"}},
        {"\xff #a", {"#a"}},
    };
    const TagPattern pattern(NotesStyle::Obsidian);
    EXPECT_EQ(pattern.style(), NotesStyle::Obsidian);
    const TagMatcher matcher(pattern);
    for (const auto& [text, tags] : cases) {
        EXPECT_EQ(find_tags(matcher, text), tags) << text;
        EXPECT_EQ(matcher.contains_tag(text), !tags.empty()) << text;
    }
}

// The second tag shows that the search goes on from the end of the long match.
TEST(TagMatcher, HasNoLengthLimit) {
    const std::string word(100000, 'a');
    const TagPattern pattern;
    const TagMatcher matcher(pattern);
    EXPECT_EQ(find_tags(matcher, "#" + word + " #b"), (Tags{"#" + word, "#b"}));
}

TEST(TagMatcher, SearchesTheValidPartsOfInvalidUtf8) {
    // The text with a NUL passes its length, 5, because a string built from the bare literal would
    // stop at the NUL.
    const std::vector<std::pair<std::string, Tags>> cases = {
        {"\xff #a", {"#a"}},
        {"#a\xff#b", {"#a", "#b"}},
        {"#\xc3", {}},  // truncated sequence after the "#"
        {"#ab\xe2\x82 #c", {"#ab", "#c"}},
        {"\xed\xa0\x80#s", {"#s"}},  // an encoded surrogate
        {std::string("#a\0#b", 5), {"#a", "#b"}},
    };
    const TagPattern pattern;
    const TagMatcher matcher(pattern);
    for (const auto& [text, tags] : cases) {
        EXPECT_EQ(find_tags(matcher, text), tags);
        EXPECT_EQ(matcher.contains_tag(text), !tags.empty());
    }
}

TEST(TagMatcher, MatchersOfOnePatternKeepTheirOwnMatches) {
    const TagPattern pattern;
    const TagMatcher first(pattern);
    const TagMatcher second(pattern);
    const std::string one = "a #un b", two = "#deux";
    const std::vector<std::string_view> found = first.find_all(one);
    EXPECT_EQ(find_tags(second, two), Tags{"#deux"});
    // The views point into `one`, not into a match buffer, so later searches leave them intact.
    EXPECT_EQ(found, std::vector<std::string_view>{"#un"});
    EXPECT_EQ(find_tags(first, "c #trois"), Tags{"#trois"});
}

TEST(TagMatcher, MovesItsMatchBuffer) {
    const TagPattern pattern;
    TagMatcher first(pattern);
    TagMatcher second(std::move(first));
    EXPECT_TRUE(second.contains_tag("#x"));
    // `first` lost its match buffer to `second`, so it must be assigned one again before it can
    // search.
    first = std::move(second);
    EXPECT_EQ(find_tags(first, "a #b"), Tags{"#b"});
    TagPattern moved(TagPattern{});
    EXPECT_EQ(find_tags(TagMatcher(moved), "#c"), Tags{"#c"});
}

}  // namespace
}  // namespace skelda
