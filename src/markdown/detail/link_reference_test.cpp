// Link reference definitions, label normalisation and unescaping.
#include "markdown/detail/link_reference.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/detail/unescape.hpp"

namespace skelda {
namespace {

struct Taken {
    std::size_t lines = 0;
    ReferenceMap references;
    TextArena arena;
};

void take(Taken& t, const std::vector<std::string_view>& lines) {
    t.lines = take_reference_definitions(lines, t.references, t.arena);
}

TEST(TakeReferenceDefinitions, ReadsDefinitionsAndCountsTheirLines) {
    struct Case {
        std::vector<std::string_view> lines;
        std::size_t taken;
    };
    std::vector<Case> cases = {
        {{"[a]: /url"}, 1},
        {{"[a]: /url \"title\"", "text"}, 1},
        {{"[a]:", "/url", "'title'", "text"}, 3},
        {{"[a", "b]: /url"}, 2},
        {{"[a]: /u1", "[b]: /u2", "[c]: /u3"}, 3},
        // A title followed by other text is no title: the definition ends with the
        // destination's line and the next line is paragraph text.
        {{"[a]: /url", "\"title\" ok"}, 1},
        // Not definitions.
        {{"text", "[a]: /url"}, 0},
        {{"[a]: /url \"title\" ok"}, 0},
        {{"[a]:"}, 0},
        {{"[]: /url"}, 0},
        {{"[ ]: /url"}, 0},
        {{"[[x]]: /url"}, 0},
        {{"[a]: <bar>(baz)"}, 0},
        {{"[a] : /url"}, 0},
    };
    for (const Case& c : cases) {
        Taken t;
        take(t, c.lines);
        EXPECT_EQ(t.lines, c.taken) << c.lines.front();
    }
}

TEST(TakeReferenceDefinitions, DestinationAndTitleAreUnescaped) {
    Taken t;
    take(t, {"[Foo Bar]: <my url\\>> 'it&apos;s \\'here\\''", "[foo bar]: /second"});
    const LinkReference* reference = t.references.find("FOO   BAR");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->destination, "my url>");
    EXPECT_EQ(reference->title, "it's 'here'");
    EXPECT_EQ(t.lines, 2u);  // the second one is taken too, but the first wins
}

TEST(TakeReferenceDefinitions, TitleMaySpanLines) {
    Taken t;
    take(t, {"[a]: /url '", "title", "line'", "after"});
    EXPECT_EQ(t.lines, 3u);
    ASSERT_NE(t.references.find("a"), nullptr);
    EXPECT_EQ(t.references.find("a")->title, "\ntitle\nline");
}

// What more lines could change: the block phase skips a new look at a growing paragraph
// when the report says they cannot, so a wrong "cannot" loses definitions or tables.
TEST(TakeReferenceDefinitions, ReportsWhetherMoreLinesCouldChangeTheAnswer) {
    struct Case {
        std::vector<std::string_view> lines;
        std::size_t taken;
        bool reached_end;
        char open_title;
    };
    std::vector<Case> cases = {
        // The next line could hold another definition.
        {{"[a]: /u"}, 1, true, 0},
        {{"[a]: /u", "text"}, 1, false, 0},
        {{"text"}, 0, false, 0},
        // A label not yet closed, a destination still to come: anything may follow.
        {{"[x", "a|b"}, 0, true, 0},
        {{"[a]:"}, 0, true, 0},
        // A closed label without its colon can never become a definition.
        {{"[x]", "a|b"}, 0, false, 0},
        {{"[a]: /u x"}, 0, false, 0},
        // Only the title reads to the end: only a line that can end it matters.
        {{"[a]: /u \"t", "x|y"}, 0, true, '"'},
        {{"[a]: /u 't"}, 0, true, '\''},
        {{"[a]: /u (t", "x"}, 0, true, ')'},
        // A title closed but followed by text on its line is no title, for good.
        {{"[a]: /u \"t\" x"}, 0, false, 0},
    };
    for (const Case& c : cases) {
        Taken t;
        DefinitionScan scan;
        t.lines = take_reference_definitions(c.lines, t.references, t.arena, &scan);
        EXPECT_EQ(t.lines, c.taken) << c.lines.front();
        EXPECT_EQ(scan.reached_end, c.reached_end) << c.lines.front();
        EXPECT_EQ(scan.open_title, c.open_title) << c.lines.front();
    }
}

TEST(TakeReferenceDefinitions, LinesThatMayEndAnOpenTitle) {
    EXPECT_TRUE(line_may_end_title("x|y\"", '"'));
    EXPECT_FALSE(line_may_end_title("x\\\"|y", '"'));  // an escaped quote ends nothing
    EXPECT_TRUE(line_may_end_title("x\\\\\"", '"'));   // an escaped backslash, then a quote
    EXPECT_FALSE(line_may_end_title("x|\"y", '\''));
    EXPECT_TRUE(line_may_end_title("a)", ')'));
    EXPECT_TRUE(line_may_end_title("a(", ')'));  // spoils a parenthesised title
}

TEST(NormalizeLabel, FoldsCaseAndCollapsesWhitespace) {
    EXPECT_EQ(normalize_label("  Foo \t\n BAR  "), "foo bar");
    EXPECT_EQ(normalize_label("Straße ẞ"), "strasse ss");
    EXPECT_EQ(normalize_label("ÉTÉ"), "été");
    // Invalid UTF-8: only ASCII letters are lowered.
    EXPECT_EQ(normalize_label("\xFF\xFE"
                              "AB"),
              "\xFF\xFE"
              "ab");
}

TEST(Unescape, ResolvesEscapesAndReferencesOnly) {
    TextArena arena;
    std::string raw = "plain/url";
    EXPECT_EQ(unescape(raw, arena).data(), raw.data());  // unchanged: the same view
    EXPECT_EQ(unescape("a\\*b\\q &amp; &#35; &#x1F600; &#0; &bogus;", arena),
              "a*b\\q & # \xF0\x9F\x98\x80 \xEF\xBF\xBD &bogus;");
}

}  // namespace
}  // namespace skelda
