// The parser at the event level: what the block phase delivers that HTML output does not
// show (how text is cut into events, payloads of Open and Close) or shows only at great
// length (nesting depth, table completion limits).
#include "markdown/parser.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace skelda {
namespace {

// Short names for the expected strings. An element not listed reads "inline", so a link around r
// shows as "<inline 'r' </inline".
const char* element_name(Element element) {
    switch (element) {
        case Element::Paragraph:
            return "p";
        case Element::Heading:
            return "h";
        case Element::BlockQuote:
            return "quote";
        case Element::CodeBlock:
            return "code";
        case Element::HtmlBlock:
            return "html";
        case Element::List:
            return "list";
        case Element::ListItem:
            return "li";
        case Element::FootnoteDefinition:
            return "fn";
        case Element::DefinitionList:
            return "dl";
        case Element::DefinitionTerm:
            return "dt";
        case Element::DefinitionDetails:
            return "dd";
        case Element::Table:
            return "table";
        case Element::TableHead:
            return "thead";
        case Element::TableRow:
            return "tr";
        case Element::TableCell:
            return "td";
        case Element::MetadataBlock:
            return "meta";
        default:
            return "inline";
    }
}

const char* alignment_name(Alignment alignment) {
    switch (alignment) {
        case Alignment::Left:
            return "L";
        case Alignment::Center:
            return "C";
        case Alignment::Right:
            return "R";
        default:
            return "-";
    }
}

// Empty for a quote that is no alert: describe then leaves out the parentheses, and a plain quote
// reads "<quote".
const char* alert_name(AlertKind alert) {
    switch (alert) {
        case AlertKind::Note:
            return "note";
        case AlertKind::Tip:
            return "tip";
        case AlertKind::Important:
            return "important";
        case AlertKind::Warning:
            return "warning";
        case AlertKind::Caution:
            return "caution";
        default:
            return "";
    }
}

std::string quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // A line end is written as a backslash and an n, so an expectation shows exactly where one
        // text stops.
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The payload of an Open or Close event, as written in the expectations below.
std::string describe_data(const MdEvent& event) {
    std::string out;
    switch (event.element) {
        case Element::Heading: {
            const HeadingData& h = event.heading();
            out = std::to_string(h.level);
            if (event.kind == EventKind::Close)
                break;  // Close carries the level only
            // Appended piece by piece: g++ 12 warns falsely about "x" + std::string at -O3.
            if (h.has_id)
                out.append("#").append(h.id);
            for (std::string_view c : h.classes)
                out.append(".").append(c);
            for (const HeadingAttribute& a : h.attributes) {
                out.append("[").append(a.name);
                if (a.has_value)
                    out.append("=").append(a.value);
                out += "]";
            }
            break;
        }
        case Element::List:
            out = event.list().ordered ? "ol" : "ul";
            // The start number is written for Open alone: a list from 3 opens as "<list(ol3)" and
            // closes as "</list(ol)".
            if (event.kind == EventKind::Open && event.list().ordered) {
                out += std::to_string(event.list().start);
            }
            break;
        case Element::CodeBlock:
            if (event.code_block().fenced)
                out = "fenced:" + std::string(event.code_block().info);
            break;
        case Element::BlockQuote:
            out = alert_name(event.block_quote().alert);
            break;
        case Element::FootnoteDefinition:
            out = std::string(event.footnote_definition().label);
            break;
        case Element::Table:
            for (Alignment a : event.table().alignments)
                out += alignment_name(a);
            break;
        case Element::MetadataBlock:
            out = event.metadata().kind == MetadataKind::Yaml ? "yaml" : "plus";
            break;
        default:
            break;
    }
    return out;
}

// One event as a short word: <name(payload) and </name(payload) for elements, the text in
// quotes, ~ for a soft break, [x] and [ ] for task markers.
std::string describe(const MdEvent& event) {
    switch (event.kind) {
        case EventKind::Open:
        case EventKind::Close: {
            std::string out = event.kind == EventKind::Open ? "<" : "</";
            out += element_name(event.element);
            std::string data = describe_data(event);
            // No payload, no parentheses: an indented code block reads "<code", a fenced one
            // without info "<code(fenced:)".
            if (!data.empty())
                out += "(" + data + ")";
            return out;
        }
        case EventKind::Text:
            return quoted(event.text);
        case EventKind::RawHtml:
            return "raw" + quoted(event.text);
        case EventKind::RawInlineHtml:
            return "inline" + quoted(event.text);
        case EventKind::SoftBreak:
            return "~";
        case EventKind::HardBreak:
            return "\\\\";
        case EventKind::ThematicBreak:
            return "hr";
        case EventKind::TaskMarker:
            return event.checked ? "[x]" : "[ ]";
        default:
            return "?";
    }
}

std::string events_of(std::string_view markdown, MarkdownOptions options) {
    MarkdownParser parser = parse_markdown(markdown, options);
    std::string out;
    MdEvent event;
    // Each event is put into words before the next pull: texts built by the inline phase lie in an
    // arena kept for one leaf, so their views must not be held longer.
    while (parser.next(event)) {
        if (!out.empty())
            out += ' ';
        out += describe(event);
    }
    return out;
}

struct EventCase {
    const char* name;
    std::string_view markdown;
    const char* events;
};

void expect_cases(const std::vector<EventCase>& cases, MarkdownOptions options) {
    for (const EventCase& c : cases) {
        EXPECT_EQ(events_of(c.markdown, options), c.events) << c.name;
    }
}

// Each Text ends in "\n" whatever the source had: CRLF is reduced to it, and a last line without
// line end gets one. The end of the text closes an open fence, and the blank lines after an
// indented block do not belong to it.
TEST(ParserEvents, CodeBlocksGiveOneTextPerLineWithItsLineEnd) {
    // In "\t\tbar" under a list item the tabs reach column 8; the item takes 2 columns and the
    // code indentation 4, so two spaces are left before bar. A fence indented by 2 takes up to 2
    // blanks off each line: four become two, and one becomes none. A line of six spaces inside
    // indented code keeps the two beyond the fourth.
    expect_cases(
        {
            {"fenced at top level", "```lua extra\na\n\nb\n```\n",
             "<code(fenced:lua extra) 'a\\n' '\\n' 'b\\n' </code(fenced:lua extra)"},
            {"info string unescaped", "``` a\\_b&amp;\nx\n```\n",
             "<code(fenced:a_b&) 'x\\n' </code(fenced:a_b&)"},
            {"indented, trailing blank lines dropped", "    a\n      \n    b\n\n\n",
             "<code 'a\\n' '  \\n' 'b\\n' </code"},
            {"in a list item", "- ```\n  x\n  y\n  ```\n",
             "<list(ul) <li <code(fenced:) 'x\\n' 'y\\n' </code(fenced:) </li </list(ul)"},
            {"CRLF and a last line without line end", "```\r\na\r\nb",
             "<code(fenced:) 'a\\n' 'b\\n' </code(fenced:)"},
            {"partly consumed tab becomes spaces", "- foo\n\n\t\tbar\n",
             "<list(ul) <li <p 'foo' </p <code '  bar\\n' </code </li </list(ul)"},
            {"fence indentation removed from content", "  ```\n    a\n b\n```\n",
             "<code(fenced:) '  a\\n' 'b\\n' </code(fenced:)"},
        },
        COMMONMARK_OPTIONS);
}

// A block of kind 6 goes on until a blank line, so "*a*" stays raw and is not read as emphasis. A
// comment block ends with the line that holds "-->", and what follows on that line still belongs
// to it. A lone tag of kind 7 starts no block right after paragraph text: it joins the paragraph
// as inline HTML after a soft break, even from outside the quote.
TEST(ParserEvents, HtmlBlocksGiveOneRawPiecePerLine) {
    expect_cases(
        {
            {"kind 6 up to the blank line", "<div>\n*a*\n\nb\n",
             "<html raw'<div>\\n' raw'*a*\\n' </html <p 'b' </p"},
            {"comment ends on its line, last line gets a line end", "<!-- a\nb -->c",
             "<html raw'<!-- a\\n' raw'b -->c\\n' </html"},
            {"kind 7 cannot interrupt a paragraph", "a\n<x-y>\n", "<p 'a' ~ inline'<x-y>' </p"},
            {"nor continue one lazily", "> a\n<x-y>\n",
             "<quote <p 'a' ~ inline'<x-y>' </p </quote"},
        },
        COMMONMARK_OPTIONS);
}

// In a tight list the item's text comes without Open and Close of a paragraph; a blank line
// between items makes the list loose and brings them back. Looseness belongs to one list: the
// blank between b and c lies in the inner item, so the outer list stays tight, and a blank inside
// a fence counts for nothing.
TEST(ParserEvents, ListsCarryOrderAndStartOnOpenAndOrderOnClose) {
    expect_cases(
        {
            {"tight ordered list from 3", "3. a\n4. b\n",
             "<list(ol3) <li 'a' </li <li 'b' </li </list(ol)"},
            {"loose bullet list keeps paragraphs", "- a\n\n- b\n",
             "<list(ul) <li <p 'a' </p </li <li <p 'b' </p </li </list(ul)"},
            {"blank line inside a nested list leaves the outer one tight",
             "- a\n  - b\n\n    c\n- d\n",
             "<list(ul) <li 'a' <list(ul) <li <p 'b' </p <p 'c' </p </li </list(ul) </li "
             "<li 'd' </li </list(ul)"},
            {"blank line in a fenced block does not loosen", "- ```\n\n  ```\n- b\n",
             "<list(ul) <li <code(fenced:) '\\n' </code(fenced:) </li <li 'b' </li </list(ul)"},
            {"blank line before an item's first block leaves it tight", "- \n  \n  a\n- b\n",
             "<list(ul) <li 'a' </li <li 'b' </li </list(ul)"},
            {"an item holding only definitions ends like an empty item", "- [r]: /u\n\n\n  a\n",
             "<list(ul) <li </li </list(ul) <p 'a' </p"},
            {"heading level on close", "## a\n", "<h(2) 'a' </h(2)"},
        },
        COMMONMARK_OPTIONS);
}

// Head cells are TableCell events too and lie directly in the head, without a row. The head sets
// the column count: "| 1 |" under three columns gets two empty cells, and a fourth cell is
// dropped.
TEST(ParserEvents, TablesGiveHeadRowsAndCells) {
    // To interrupt a paragraph the header line must begin with a pipe; "a|b" after "x" is read as
    // more of the paragraph. The header and the dash line must also agree in their cell count, or
    // both are text.
    expect_cases(
        {
            {"alignments, short row completed, surplus dropped",
             "| a | b | c |\n|:--|:-:|--:|\n| 1 |\n| 1 | 2 | 3 | 4 |\n",
             "<table(LCR) <thead <td 'a' </td <td 'b' </td <td 'c' </td </thead "
             "<tr <td '1' </td <td </td <td </td </tr "
             "<tr <td '1' </td <td '2' </td <td '3' </td </tr </table(LCR)"},
            {"head only", "a|b\n-|-\n",
             "<table(--) <thead <td 'a' </td <td 'b' </td </thead "
             "</table(--)"},
            {"pipe-led header interrupts a paragraph", "x\n|a|\n|-|\n",
             "<p 'x' </p <table(-) <thead <td 'a' </td </thead </table(-)"},
            {"header without leading pipe does not", "x\na|b\n-|-\n", "<p 'x' ~ 'a|b' ~ '-|-' </p"},
            {"header cell count must match", "a|b\n-|-|-\n", "<p 'a|b' ~ '-|-|-' </p"},
            {"a line without cells ends the table", "a|b\n-|-\n|\nc\n",
             "<table(--) <thead <td 'a' </td <td 'b' </td </thead </table(--) <p '|' ~ 'c' </p"},
            {"blank line and list item end the table", "a|b\n-|-\nc\n- d\n",
             "<table(--) <thead <td 'a' </td <td 'b' </td </thead <tr <td 'c' </td <td </td "
             "</tr </table(--) <list(ul) <li 'd' </li </list(ul)"},
        },
        MarkdownOptions{EXT_TABLES});
}

// The empty cells added here stop at 2^18 = 262,144, while the 300 rows are still delivered. 262
// rows of 999 come to 261,738, which leaves 406, so the exact count means that a row may be
// completed in part.
TEST(ParserEvents, TableCompletionStopsAtItsBudget) {
    // 1000 columns over 300 one-cell rows would ask for 299,700 empty cells.
    std::string markdown;
    for (int i = 0; i < 1000; ++i)
        markdown += "h|";
    markdown += "\n";
    for (int i = 0; i < 1000; ++i)
        markdown += "-|";
    markdown += "\n";
    for (int i = 0; i < 300; ++i)
        markdown += "d\n";
    MarkdownParser parser = parse_markdown(markdown, MarkdownOptions{EXT_TABLES});
    std::size_t empty_cells = 0;
    std::size_t rows = 0;
    // An empty cell is an Open with its Close as the very next event; this remembers the first
    // half. Cells holding "h" or "d" have a Text in between and are not counted.
    bool previous_was_cell_open = false;
    MdEvent event;
    while (parser.next(event)) {
        bool cell_open = event.kind == EventKind::Open && event.element == Element::TableCell;
        bool cell_close = event.kind == EventKind::Close && event.element == Element::TableCell;
        if (cell_close && previous_was_cell_open)
            ++empty_cells;
        if (event.kind == EventKind::Open && event.element == Element::TableRow)
            ++rows;
        previous_was_cell_open = cell_open;
    }
    EXPECT_EQ(rows, 300u);
    EXPECT_EQ(empty_cells, std::size_t{1} << 18);
}

// The marker comes before the text in a tight list and after the paragraph's Open in a loose one.
// It counts in an item's first paragraph alone; elsewhere the brackets stay, cut into the texts
// "[", "x" and "]", as they do for "- [x]" at the very end of the text. What follows a marker is
// paragraph text, so "> b" opens no quote.
TEST(ParserEvents, TaskMarkersOpenTheFirstParagraphOfAnItem) {
    expect_cases(
        {
            {"tight: before the text", "- [x] a\n- [ ] b\n",
             "<list(ul) <li [x] 'a' </li <li [ ] 'b' </li </list(ul)"},
            {"loose: after the paragraph opens", "- [X] a\n\n- b\n",
             "<list(ul) <li <p [x] 'a' </p </li <li <p 'b' </p </li </list(ul)"},
            {"the rest of the line is text, even a quote marker", "- [ ] > b\n",
             "<list(ul) <li [ ] '> b' </li </list(ul)"},
            {"marker alone, text on the next line", "- [x]\n  a\n",
             "<list(ul) <li [x] 'a' </li </list(ul)"},
            {"not in a later paragraph or a nested quote", "- a\n\n  [x] b\n- > [x] c\n",
             "<list(ul) <li <p 'a' </p <p '[' 'x' ']' ' b' </p </li <li <quote <p '[' 'x' "
             "']' ' c' </p </quote </li </list(ul)"},
            {"not at the very end of the text", "- [x]",
             "<list(ul) <li '[' 'x' ']' </li </list(ul)"},
        },
        MarkdownOptions{EXT_TASKLISTS});
}

// The last id wins, here b over a, while classes keep their order and repeats. "k2" has no value,
// and "=z" an empty name with the value z. The block must come last: after a closing "##" it is
// read, before one it remains text. In a heading over several lines its place is the end of the
// last line.
TEST(ParserEvents, HeadingAttributesGoToThePayload) {
    expect_cases(
        {
            {"id, classes in order, attributes with and without value",
             "# T {#a .x .y .x k=v k2 =z #b}\n", "<h(1#b.x.y.x[k=v][k2][=z]) 'T' </h(1)"},
            {"after the closing sequence", "## T ## {#i}\n", "<h(2#i) 'T' </h(2)"},
            {"closing sequence after the block: no block", "## T {#i} ##\n",
             "<h(2) 'T {#i}' </h(2)"},
            {"one-character tokens and empty blocks add nothing", "# T {# . a}\n# U {}\n",
             "<h(1) 'T' </h(1) <h(1) 'U' </h(1)"},
            {"setext: last line ends with the block", "a\nb {.c}\n---\n",
             "<h(2.c) 'a' ~ 'b' </h(2)"},
            {"a brace that opens no block stays text", "# a {b\n", "<h(1) 'a {b' </h(1)"},
        },
        MarkdownOptions{EXT_HEADING_ATTRIBUTES});
}

// Metadata comes as a single Text with its blank lines and line ends, unlike the code blocks
// above. An opening "---" must be the first line, be followed by a line that is not blank, and
// find its closing line; otherwise it is a thematic break, and a later "---" under text makes a
// level 2 heading.
TEST(ParserEvents, MetadataBlockOnlyAtTheVeryStart) {
    MarkdownOptions both{EXT_YAML_METADATA | EXT_PLUS_METADATA};
    expect_cases(
        {
            {"yaml closed by dashes", "---\ntitle: x\n\nb: #y\n---\nz\n",
             "<meta(yaml) 'title: x\\n\\nb: #y\\n' </meta(yaml) <p 'z' </p"},
            {"yaml closed by dots", "---\na\n...\n", "<meta(yaml) 'a\\n' </meta(yaml)"},
            {"plus", "+++\na\n+++\n", "<meta(plus) 'a\\n' </meta(plus)"},
            {"unterminated: a thematic break", "---\na\n", "hr <p 'a' </p"},
            {"blank second line: no block", "---\n\na\n---\n", "hr <h(2) 'a' </h(2)"},
            {"not after other text", "x\n\n---\na\n---\n", "<p 'x' </p hr <h(2) 'a' </h(2)"},
        },
        both);
}

TEST(ParserEvents, AlertsFootnotesAndDefinitionLists) {
    // The tag has to stand alone on the first line; it then gives no text and sets the quote's
    // payload instead. Its letter case does not matter, as "[!Note]" shows.
    expect_cases(
        {
            {"alert tag line is no content", "> [!Note]\n> a\n",
             "<quote(note) <p 'a' </p </quote(note)"},
            {"alert then a lazy line", "> [!TIP]\nb\n", "<quote(tip) <p 'b' </p </quote(tip)"},
            {"text after the tag: plain quote", "> [!NOTE] x\n",
             "<quote <p '[' '!NOTE' ']' ' x' </p </quote"},
        },
        MarkdownOptions{EXT_ALERTS});
    // A blank line followed by plain text ends a definition, but not while a list inside is open:
    // there "w" still belongs to the footnote. Blanks after the colon count as indentation, so
    // four of them make code. A run of blanks in a label becomes one, "b  c" giving "b c".
    expect_cases(
        {
            {"definition ends at a line after a blank one", "[^a]: x\ny\n# h\n\nw\n",
             "<fn(a) <p 'x' ~ 'y' </p <h(1) 'h' </h(1) </fn(a) <p 'w' </p"},
            {"an open list keeps it open across the blank line", "[^a]: x\n- z\n\nw\n",
             "<fn(a) <p 'x' </p <list(ul) <li 'z' </li </list(ul) <p 'w' </p </fn(a)"},
            {"a definition line closes the open definition", "[^a]: [^b  c]: x\n",
             "<fn(a) </fn(a) <fn(b c) <p 'x' </p </fn(b c)"},
            {"four blanks after the colon: code", "[^a]:    x\n",
             "<fn(a) <code 'x\\n' </code </fn(a)"},
        },
        MarkdownOptions{EXT_FOOTNOTES});
    // A line right after a definition joins its paragraph, so "Mira" is text of the first
    // definition and no new term. After a blank line a term can start, and it joins the same list.
    // A definition's text comes bare when tight, and in a paragraph when a blank line parts it
    // from the term.
    expect_cases(
        {
            {"tight: a lazy line, then another definition of the same term",
             "Grok\n: chef\nMira\n: elfe\n",
             "<dl <dt 'Grok' </dt <dd 'chef' ~ 'Mira' </dd <dd 'elfe' </dd </dl"},
            {"loose after a blank line", "a\n\n: b\n", "<dl <dt 'a' </dt <dd <p 'b' </p </dd </dl"},
            {"a new term joins the list", "a\n: b\n\nc\n: d\n",
             "<dl <dt 'a' </dt <dd 'b' </dd <dt 'c' </dt <dd 'd' </dd </dl"},
            {"no term after a heading", "# h\n: x\n", "<h(1) 'h' </h(1) <p ': x' </p"},
            {"a marker touching its text: content from the next column", "a\n:x\n - b\n",
             "<dl <dt 'a' </dt <dd 'x' <list(ul) <li 'b' </li </list(ul) </dd </dl"},
        },
        MarkdownOptions{EXT_DEFINITION_LISTS});
}

// Inputs with a NUL carry their length, since a view made from the bare literal would end there.
// In the expected text the replacement bytes and "b" are separate literals: b is a hexadecimal
// digit and would be read into the escape before it.
TEST(ParserEvents, InputCleanup) {
    expect_cases(
        {
            {"byte-order mark dropped", "\xEF\xBB\xBF# a\n", "<h(1) 'a' </h(1)"},
            {"NUL becomes U+FFFD", std::string_view("a\0b\n", 4),
             "<p 'a\xEF\xBF\xBD"
             "b' </p"},
            {"empty text gives no events", "", ""},
            // The block phase stops at the first NUL and reads the cleaned text again:
            // nothing of the first reading (blocks, definitions) may stay twice or be lost.
            {"NUL after blocks and a definition",
             std::string_view("[r]: /u\n\n> q\n\n[r] 0123456789abcdef\0 x\n", 38),
             "<quote <p 'q' </p </quote <p <inline 'r' </inline ' 0123456789abcdef\xEF\xBF\xBD"
             " x' </p"},
        },
        COMMONMARK_OPTIONS);
    expect_cases(
        {
            {"NUL in metadata", std::string_view("---\na: \0\n---\nb\n", 15),
             "<meta(yaml) 'a: \xEF\xBF\xBD\\n' </meta(yaml) <p 'b' </p"},
        },
        MarkdownOptions{EXT_YAML_METADATA});
}

// Counts the events of each kind and checks the nesting of Open and Close.
struct Tally {
    // Opens of the one element asked for; the depth and the texts below are taken over all
    // elements.
    std::size_t opened = 0;
    std::size_t max_depth = 0;
    std::size_t texts = 0;
    // Judged by depth alone: a Close with nothing open, or an Open left at the end, clears it, and
    // nothing sets it again.
    bool balanced = true;
};

Tally tally(std::string_view markdown, Element counted) {
    MarkdownParser parser = parse_markdown(markdown, MARKDOWN_OPTIONS);
    Tally t;
    std::size_t depth = 0;
    MdEvent event;
    while (parser.next(event)) {
        if (event.kind == EventKind::Open) {
            if (event.element == counted)
                ++t.opened;
            ++depth;
            if (depth > t.max_depth)
                t.max_depth = depth;
        } else if (event.kind == EventKind::Close) {
            if (depth == 0)
                t.balanced = false;
            --depth;
        } else if (event.kind == EventKind::Text) {
            ++t.texts;
        }
    }
    if (depth != 0)
        t.balanced = false;
    return t;
}

// One recursive call per level would need a stack 100,000 frames deep, so finishing at all is half
// of the test; the counts show that no level was cut off.
TEST(ParserEvents, HundredThousandNestedContainersDoNotOverflowTheStack) {
    constexpr std::size_t DEPTH = 100000;
    std::string quotes;
    for (std::size_t i = 0; i < DEPTH; ++i)
        quotes += "> ";
    quotes += "a\n";
    Tally q = tally(quotes, Element::BlockQuote);
    EXPECT_EQ(q.opened, DEPTH);
    EXPECT_EQ(q.max_depth, DEPTH + 1);  // the paragraph inside
    EXPECT_TRUE(q.balanced);

    std::string lists;
    for (std::size_t i = 0; i < DEPTH; ++i)
        lists += "- ";
    // The letter at the end keeps the line from being a thematic break, which dashes and blanks
    // alone would make.
    lists += "a\n";
    for (int i = 0; i < 1000; ++i)
        lists += "\n";  // blank lines under every open item
    Tally l = tally(lists, Element::List);
    EXPECT_EQ(l.opened, DEPTH);
    // A list and its item for each level. The paragraph adds no level, as the blank lines at the
    // end leave the innermost list tight.
    EXPECT_EQ(l.max_depth, 2 * DEPTH);
    EXPECT_EQ(l.texts, 1u);
    EXPECT_TRUE(l.balanced);

    std::string quoted_lists = "> ";
    for (std::size_t i = 0; i < DEPTH; ++i)
        quoted_lists += "- ";
    quoted_lists += "a\n";
    // A bare ">" is a blank line inside the quote, so here the blank lines reach the open items
    // through one more container.
    for (int i = 0; i < 1000; ++i)
        quoted_lists += ">\n";
    Tally ql = tally(quoted_lists, Element::ListItem);
    EXPECT_EQ(ql.opened, DEPTH);
    EXPECT_TRUE(ql.balanced);
}

}  // namespace
}  // namespace skelda
