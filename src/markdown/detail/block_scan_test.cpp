// The line recognisers on the cases where a wrong answer changes a document's structure.
#include "markdown/detail/block_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skelda {
namespace {

// Each row is run through html_block_start, and the same line can appear with both flags: the `<a
// href=...>` row gives 7 when kind 7 is allowed and 0 when it is not, while `<pre>` gives 1 with
// the flag off.
TEST(BlockScan, HtmlBlockKinds) {
    struct Case {
        std::string_view line;
        bool allow_kind7;
        int kind;
    };
    const Case cases[] = {
        {"<pre", true, 1},
        {"<SCRIPT type=x>", true, 1},
        {"<textarea>", true, 1},
        {"<prefix>", true, 7},  // a longer name is no kind 1
        {"<!-- c", true, 2},
        {"<?php", true, 3},
        {"<!DOCTYPE html>", true, 4},
        {"<![CDATA[", true, 5},
        {"<div", true, 6},
        {"</TABLE>", true, 6},
        {"<hr/>", true, 6},
        {"<divx>", true, 7},
        {"<a href=\"x\" b='y' c=z d>", true, 7},
        {"<a href=\"x\" b='y' c=z d>", false, 0},
        {"<a> text", true, 0},  // kind 7 needs the tag alone on its line
        {"</a  >", true, 7},
        {"<a href=>", true, 0},  // empty unquoted value
        {"<a b='x>", true, 0},   // unterminated quote
        {"<a/b>", true, 0},
        {"<pre>", false, 1},  // kinds 1 to 6 interrupt paragraphs
        {"<", true, 0},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a mismatch, so the line is streamed to tell which row
        // failed.
        EXPECT_EQ(html_block_start(c.line, c.allow_kind7), c.kind) << c.line;
    }
    // The end condition may stand anywhere in the line and in any letter case. Only the kind is
    // passed, not the tag that opened the block, so `</STYLE>` ends every block of kind 1, even
    // one opened by `<pre`.
    EXPECT_TRUE(html_block_ends("x </STYLE> y", 1));
    EXPECT_FALSE(html_block_ends("</styl>", 1));
    // The hyphens of the opening `<!--` also count towards `-->`, so a comment can end on the very
    // characters that start it.
    EXPECT_TRUE(html_block_ends("<!-->", 2));
    EXPECT_FALSE(html_block_ends("-- >", 2));
    EXPECT_TRUE(html_block_ends("a ]]> b", 5));
}

// One marker is reused for all calls; the ASSERTs stop the test before fields left by an earlier
// call could be read as a result.
TEST(BlockScan, ListMarkers) {
    ListMarker m;
    ASSERT_TRUE(scan_list_marker("123456789) x", m));
    EXPECT_TRUE(m.ordered);
    EXPECT_EQ(m.start, 123456789u);
    EXPECT_EQ(m.delimiter, ')');
    // Nine digits plus the delimiter; the blank after the marker is required but not counted.
    EXPECT_EQ(m.length, 10u);
    EXPECT_FALSE(scan_list_marker("1234567890. x", m));  // ten digits
    EXPECT_FALSE(scan_list_marker("-x", m));
    EXPECT_FALSE(scan_list_marker("1.x", m));
    ASSERT_TRUE(scan_list_marker("*", m));
    EXPECT_FALSE(m.ordered);
    // A tab serves as the blank, and 0 is a valid start that differs from the field's default of
    // 1.
    EXPECT_TRUE(scan_list_marker("0.\tx", m));
    EXPECT_EQ(m.start, 0u);
}

TEST(BlockScan, ThematicBreaksAndTheirFailurePosition) {
    EXPECT_TRUE(is_thematic_break("* * *"));
    EXPECT_TRUE(is_thematic_break("_\t_ _  "));
    EXPECT_FALSE(is_thematic_break("*-*"));
    // Two markers are one too few, even with nothing foreign between them.
    EXPECT_FALSE(is_thematic_break("--"));
    // Where a scan stops tells later starts on the same line that they would fail too.
    EXPECT_EQ(thematic_break_fail_position("* * a"), 4u);
    // Every character here is allowed, but there are only two markers, so the scan gives up at the
    // end of the text, position 3. In the case above it stops on the `a` at index 4.
    EXPECT_EQ(thematic_break_fail_position("- -"), 3u);
}

TEST(BlockScan, AtxHeadingsAndClosingSequences) {
    AtxHeading h;
    ASSERT_TRUE(scan_atx_heading("### a ###  ", h));
    EXPECT_EQ(h.level, 3);
    // Heading scan and closing removal are two steps: the content still carries its `###` until
    // strip_atx_closing is called.
    EXPECT_EQ(strip_atx_closing(h.content), "a");
    EXPECT_FALSE(scan_atx_heading("####### a", h));
    EXPECT_FALSE(scan_atx_heading("#a", h));
    // The last run of `#` follows a backslash, not a blank, so it is no closing sequence and the
    // content stays whole.
    EXPECT_EQ(strip_atx_closing("a #\\##"), "a #\\##");
    EXPECT_EQ(strip_atx_closing("a#"), "a#");
    // A run that makes up the whole content needs no blank before it.
    EXPECT_EQ(strip_atx_closing("###"), "");
}

TEST(BlockScan, FencesAndSetextUnderlines) {
    FenceOpen f;
    // The ban on backticks in the info string holds for backtick fences only.
    ASSERT_TRUE(scan_fence_open("~~~~ a ` b ", f));
    EXPECT_EQ(f.fence_char, '~');
    EXPECT_EQ(f.length, 4u);
    EXPECT_EQ(f.info, "a ` b");
    EXPECT_FALSE(scan_fence_open("``` a ` b", f));  // no backtick in a backtick info string
    EXPECT_FALSE(scan_fence_open("``", f));
    // A closing fence may be longer than the opening one, here 5 against 4, but not shorter.
    EXPECT_TRUE(is_fence_close("~~~~~  ", '~', 4));
    EXPECT_FALSE(is_fence_close("~~~", '~', 4));
    EXPECT_FALSE(is_fence_close("~~~~ x", '~', 4));
    EXPECT_EQ(setext_level("=== "), 1);
    EXPECT_EQ(setext_level("-"), 2);
    // Unlike a thematic break, an underline allows no blanks between its characters.
    EXPECT_EQ(setext_level("- -"), 0);
}

TEST(BlockScan, TableRows) {
    struct Case {
        std::string_view row;
        std::size_t cells;
    };
    // Outer pipes add no cells: `|` gives 0, and `||` encloses one empty cell. In `a \\| b` the
    // pipe counts as escaped although two backslashes precede it: the one directly before it
    // decides.
    const Case cases[] = {
        {"a", 1},       {"|", 0},           {"||", 1},        {"| a |", 1},     {"a | b", 2},
        {"a | b |", 2}, {"| a \\| b |", 1}, {"a \\\\| b", 1}, {" | a | b ", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count_table_cells(c.row), c.cells) << c.row;

    std::vector<std::string_view> cells;
    split_table_cells("| a | b \\| c |  d", cells);
    // The backslash of an escaped pipe stays in the cell, and the last cell needs no closing pipe.
    EXPECT_EQ(cells, (std::vector<std::string_view>{"a", "b \\| c", "d"}));

    std::vector<Alignment> alignments;
    ASSERT_TRUE(scan_table_delimiter_row("|:-| :-: |-:| - |", alignments));
    EXPECT_EQ(alignments, (std::vector<Alignment>{Alignment::Left, Alignment::Center,
                                                  Alignment::Right, Alignment::None}));
    // Emptied so that the check after the failing rows can show that they add nothing.
    alignments.clear();
    EXPECT_FALSE(scan_table_delimiter_row("---", alignments));     // no pipe
    EXPECT_FALSE(scan_table_delimiter_row("|-||-|", alignments));  // empty cell
    EXPECT_FALSE(scan_table_delimiter_row("|-|\t", alignments));   // a tab
    EXPECT_FALSE(scan_table_delimiter_row("|:|", alignments));     // no hyphen
    // `|-||-|` has a valid first cell before the empty one, so a failed scan must not leave
    // partial results behind.
    EXPECT_TRUE(alignments.empty());
}

TEST(BlockScan, FootnoteDefinitionLabels) {
    std::string_view label;
    std::size_t taken = 0;
    ASSERT_TRUE(scan_footnote_definition("[^a b\\]c]: x", label, taken));
    EXPECT_EQ(label, "a b\\]c");
    // Two bytes for `[^`, six for the raw label with its backslash, two for `]:`.
    EXPECT_EQ(taken, 10u);
    EXPECT_FALSE(scan_footnote_definition("[^]: x", label, taken));
    EXPECT_FALSE(scan_footnote_definition("[^ ]: x", label, taken));
    EXPECT_FALSE(scan_footnote_definition("[^a] : x", label, taken));
    EXPECT_FALSE(scan_footnote_definition("[^a[b]: x", label, taken));
    // The label limit is 999 bytes: this one is just accepted, one more is refused.
    std::string longest = "[^" + std::string(999, 'x') + "]:";
    EXPECT_TRUE(scan_footnote_definition(longest, label, taken));
    std::string too_long = "[^" + std::string(1000, 'x') + "]:";
    EXPECT_FALSE(scan_footnote_definition(too_long, label, taken));
}

TEST(BlockScan, AlertTagsAndTaskMarkers) {
    EXPECT_EQ(scan_alert_tag("[!important]  "), AlertKind::Important);
    EXPECT_EQ(scan_alert_tag("[!CAUTION]"), AlertKind::Caution);
    EXPECT_EQ(scan_alert_tag("[!NOTE] x"), AlertKind::None);
    EXPECT_EQ(scan_alert_tag("[!HINT]"), AlertKind::None);
    EXPECT_EQ(scan_task_marker("[x] a"), 2);
    // A tab between the brackets counts as unticked, like a space.
    EXPECT_EQ(scan_task_marker("[\t]"), 1);
    EXPECT_EQ(scan_task_marker("[x]a"), 0);
    EXPECT_EQ(scan_task_marker("[xx]"), 0);
}

TEST(BlockScan, HeadingAttributeBlocks) {
    EXPECT_EQ(find_heading_attributes("Titre {#id .c}"), 6u);
    EXPECT_EQ(find_heading_attributes("a \\{.c}"), 3u);  // a backslash is no escape here
    EXPECT_EQ(find_heading_attributes("a {b} c"), std::string_view::npos);
    EXPECT_EQ(find_heading_attributes("a {<b>}"), std::string_view::npos);
    EXPECT_EQ(find_heading_attributes("a }"), std::string_view::npos);

    std::vector<std::string_view> classes;
    std::vector<HeadingAttribute> attributes;
    // The sink only points to the vectors, so they must outlive the parse.
    HeadingAttributeSink sink;
    sink.classes = &classes;
    sink.attributes = &attributes;
    // Form feed, tab and space all separate tokens. `#a` is read first and then replaced by `#c`,
    // so the last id wins.
    parse_heading_attributes("{#a\f.b\tk=v=w #c x}", sink);
    EXPECT_TRUE(sink.has_id);
    EXPECT_EQ(sink.id, "c");
    EXPECT_EQ(classes, (std::vector<std::string_view>{"b"}));
    ASSERT_EQ(attributes.size(), 1u);  // "x" has one character: ignored
    EXPECT_EQ(attributes[0].name, "k");
    // The token is split at its first `=`; later ones belong to the value.
    EXPECT_EQ(attributes[0].value, "v=w");
}

}  // namespace
}  // namespace skelda
