/*
 * Checks that events turn into exactly the expected HTML, byte for byte. Most tests build a list
 * of events by hand, run it through write_html by way of html_of, and compare the whole output
 * string, so a single stray line break fails them. Tables of named cases go through expect_cases;
 * tests that need their own source, a string already holding text, or generated input call the
 * writer directly. The parser takes part in one check only, so the rest do not depend on how
 * Markdown is read. The last two tests call the three escape functions without any events.
 */
#include "markdown/html_writer.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "markdown/parser.hpp"
#include "support/events.hpp"

namespace skelda {
namespace {

using testing::close;
using testing::end_heading;
using testing::END_P;
using testing::footnote_ref;
using testing::heading;
using testing::link;
using testing::open;
using testing::P;
using testing::raw_html;
using testing::text;
using testing::VectorSource;

// Each call uses a new source and an empty string, so footnote numbers and line state cannot leak
// between two expectations. The events hold views, so whatever text they point to must outlive the
// call; string literals and the caller's locals do.
std::string html_of(std::vector<MdEvent> events) {
    VectorSource source(std::move(events));
    std::string out;
    write_html(source, out);
    return out;
}

// Leaving out the title gives an empty one, for which the writer puts out no title attribute at
// all.
MdEvent image(std::string_view target, std::string_view title = {}) {
    return open(Element::Image, LinkData{LinkKind::Inline, target, title, {}});
}
// Takes the whole info string, not just the language: the writer cuts it at the first space or
// tab, so "lua extra" gives the class language-lua.
MdEvent fenced(std::string_view info) {
    return open(Element::CodeBlock, CodeBlockData{true, info});
}
// The start shows up only for an ordered list that does not begin at 1: 3 and 0 give a start
// attribute, 1 gives a plain <ol>.
MdEvent list(bool ordered, std::uint64_t start = 1) {
    return open(Element::List, ListData{ordered, start});
}
// The start is fixed at 1 whatever the list opened with, since a closing tag shows no number. The
// flag has to match the one given to list(), so that <ol> is paired with </ol>.
MdEvent end_list(bool ordered) {
    return close(Element::List, ListData{ordered, 1});
}

// Events without text or payload, shared by the case tables below.
const MdEvent SOFT = MdEvent::of(EventKind::SoftBreak);
const MdEvent HARD = MdEvent::of(EventKind::HardBreak);
const MdEvent RULE = MdEvent::of(EventKind::ThematicBreak);

// The events are owned by the case, but the expected HTML is only a view, so it has to be a
// literal or something else that outlives the table. The name is printed when the case fails.
struct Case {
    const char* name;
    std::vector<MdEvent> events;
    std::string_view html;
};

// Uses EXPECT_EQ rather than ASSERT_EQ, so one wrong case does not hide those after it. Each case
// is a separate writer run and may leave elements open without disturbing the next.
void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(html_of(c.events), c.html) << c.name;
}

// Block elements, each with the line breaks that belong to it. The heading case with levels 1 and
// 6 pins that the closing tag takes its level from the closing event, not from a remembered
// opening one.
TEST(WriteHtml, BlockForms) {
    // Whether a list item is loose depends on its content alone. <li> does not end a line, so a
    // paragraph inside it first gets a line break ("<li>\n<p>a</p>\n"), while bare text follows
    // directly ("<li>a</li>"). A nested list after the text "a" breaks the line in the same way,
    // giving "<li>a\n<ol start=\"2\">".
    expect_cases({
        {"paragraph", {P, text("a"), END_P}, "<p>a</p>\n"},
        {"two paragraphs", {P, text("a"), END_P, P, text("b"), END_P}, "<p>a</p>\n<p>b</p>\n"},
        {"heading", {heading(3), text("T"), end_heading(3)}, "<h3>T</h3>\n"},
        {"heading level from its close", {heading(1), text("T"), end_heading(6)}, "<h1>T</h6>\n"},
        {"block quote",
         {open(Element::BlockQuote), P, text("q"), END_P, close(Element::BlockQuote)},
         "<blockquote>\n<p>q</p>\n</blockquote>\n"},
        {"alert",
         {open(Element::BlockQuote, BlockQuoteData{AlertKind::Warning}), P, text("q"), END_P,
          close(Element::BlockQuote)},
         "<blockquote class=\"markdown-alert-warning\">\n<p>q</p>\n</blockquote>\n"},
        {"fenced code with language and more info",
         {fenced("lua extra"), text("x = 1\n"), close(Element::CodeBlock)},
         "<pre><code class=\"language-lua\">x = 1\n</code></pre>\n"},
        {"language ends at a tab",
         {fenced("c\tx"), close(Element::CodeBlock)},
         "<pre><code class=\"language-c\"></code></pre>\n"},
        {"language escaped as attribute",
         {fenced("a\"<'&"), close(Element::CodeBlock)},
         "<pre><code class=\"language-a&quot;&lt;&#39;&amp;\"></code></pre>\n"},
        {"fenced code without info",
         {fenced(""), text("<&>\n"), close(Element::CodeBlock)},
         "<pre><code>&lt;&amp;&gt;\n</code></pre>\n"},
        {"indented code ignores info",
         {open(Element::CodeBlock, CodeBlockData{false, "lua"}), text("x\n"),
          close(Element::CodeBlock)},
         "<pre><code>x\n</code></pre>\n"},
        {"html block writes its pieces only",
         {open(Element::HtmlBlock), raw_html("<div>\n"), raw_html("</div>\n"),
          close(Element::HtmlBlock)},
         "<div>\n</div>\n"},
        {"bullet list",
         {list(false), open(Element::ListItem), text("a"), close(Element::ListItem),
          end_list(false)},
         "<ul>\n<li>a</li>\n</ul>\n"},
        {"ordered list from 1", {list(true, 1), end_list(true)}, "<ol>\n</ol>\n"},
        {"ordered list from 3", {list(true, 3), end_list(true)}, "<ol start=\"3\">\n</ol>\n"},
        {"ordered list from 0", {list(true, 0), end_list(true)}, "<ol start=\"0\">\n</ol>\n"},
        {"ordered list, large start",
         {list(true, 123456789), end_list(true)},
         "<ol start=\"123456789\">\n</ol>\n"},
        {"loose item and nested list",
         {list(false), open(Element::ListItem), P, text("a"), END_P, list(false),
          open(Element::ListItem), text("b"), close(Element::ListItem), end_list(false),
          close(Element::ListItem), end_list(false)},
         "<ul>\n<li>\n<p>a</p>\n<ul>\n<li>b</li>\n</ul>\n</li>\n</ul>\n"},
        {"tight item with nested list",
         {open(Element::ListItem), text("a"), list(true, 2), end_list(true),
          close(Element::ListItem)},
         "<li>a\n<ol start=\"2\">\n</ol>\n</li>\n"},
        {"definition list",
         {open(Element::DefinitionList), open(Element::DefinitionTerm), text("t"),
          close(Element::DefinitionTerm), open(Element::DefinitionDetails), text("d"),
          close(Element::DefinitionDetails), open(Element::DefinitionDetails), P, text("e"), END_P,
          close(Element::DefinitionDetails), close(Element::DefinitionList)},
         "<dl>\n<dt>t</dt>\n<dd>d</dd>\n<dd>\n<p>e</p>\n</dd>\n</dl>\n"},
        {"thematic break", {RULE}, "<hr />\n"},
        {"metadata writes nothing",
         {open(Element::MetadataBlock, MetadataData{MetadataKind::Yaml}), text("title: x\n"),
          close(Element::MetadataBlock), P, text("a"), END_P},
         "<p>a</p>\n"},
        {"plus metadata writes nothing",
         {open(Element::MetadataBlock, MetadataData{MetadataKind::Plus}), text("a = 1"),
          close(Element::MetadataBlock), P, text("a"), END_P},
         "<p>a</p>\n"},
    });
}

// The class suffix for each alert kind listed here; a new kind needs its own row.
TEST(WriteHtml, AlertKinds) {
    const std::pair<AlertKind, std::string_view> kinds[] = {
        {AlertKind::Note, "note"},           {AlertKind::Tip, "tip"},
        {AlertKind::Important, "important"}, {AlertKind::Warning, "warning"},
        {AlertKind::Caution, "caution"},
    };
    // The quote is left empty, so the opening tag's own line break is directly followed by the
    // closing tag.
    for (const auto& [kind, name] : kinds) {
        EXPECT_EQ(
            html_of({open(Element::BlockQuote, BlockQuoteData{kind}), close(Element::BlockQuote)}),
            "<blockquote class=\"markdown-alert-" + std::string(name) + "\">\n</blockquote>\n");
    }
}

// Attributes come out in a fixed order: id, then the classes joined by single spaces in one
// attribute, then the others in the order given. The values are escaped as attributes, so the
// quote in y'z becomes &#39;.
TEST(WriteHtml, HeadingAttributes) {
    const std::string_view classes[] = {"x", "y'z"};
    // "flag" has no value and "empty" has an empty one, told apart by the bool. Both come out the
    // same way, as a name followed by =\"\".
    const HeadingAttribute attributes[] = {
        {"data-n", "v&w", true},
        {"flag", {}, false},
        {"empty", "", true},
    };
    // The data refers to the two arrays above, which therefore must stay in scope until html_of
    // returns.
    HeadingData data{2, "a\"b", true, classes, attributes};
    EXPECT_EQ(html_of({open(Element::Heading, data), text("T"), end_heading(2)}),
              "<h2 id=\"a&quot;b\" class=\"x y&#39;z\" data-n=\"v&amp;w\" flag=\"\" "
              "empty=\"\">T</h2>\n");

    // With the id flag false and no further attributes, neither leaves a trace in the tag, not
    // even an extra space.
    HeadingData classes_only{1, {}, false, classes, {}};
    EXPECT_EQ(html_of({open(Element::Heading, classes_only), end_heading(1)}),
              "<h1 class=\"x y&#39;z\"></h1>\n");

    // The id goes by its flag: an empty id that is there is still written.
    HeadingData empty_id{1, "", true, {}, {}};
    EXPECT_EQ(html_of({open(Element::Heading, empty_id), end_heading(1)}), "<h1 id=\"\"></h1>\n");
}

// "Prefixed" literals start on a fresh line; every literal and raw piece decides by its
// last byte whether the next one needs that line break.
TEST(WriteHtml, LineStartTracking) {
    // The start of the output counts as a line start, so a first paragraph gets no break before
    // it. An empty raw piece leaves the state as it was, but an empty text clears it: after
    // "<a>\n" and text(""), the next paragraph adds a second line break. Tables and inline tags
    // are written where they stand, which is why "<x>" is directly followed by "<table>".
    expect_cases({
        {"paragraph after html without line end",
         {raw_html("<div>"), P, text("a"), END_P},
         "<div>\n<p>a</p>\n"},
        {"paragraph after html with line end", {raw_html("<div>\n"), P, END_P}, "<div>\n<p></p>\n"},
        {"empty raw piece changes nothing",
         {raw_html("<a>"), raw_html(""), P, END_P},
         "<a>\n<p></p>\n"},
        {"empty raw piece at the start", {raw_html(""), P, END_P}, "<p></p>\n"},
        {"empty inline html piece changes nothing",
         {raw_html("<a>\n"), MdEvent::of(EventKind::RawInlineHtml, ""), RULE},
         "<a>\n<hr />\n"},
        {"text ending a line", {text("x\n"), P, END_P}, "x\n<p></p>\n"},
        {"text not ending a line", {text("x"), P, END_P}, "x\n<p></p>\n"},
        {"empty text is not a line end",
         {raw_html("<a>\n"), text(""), P, END_P},
         "<a>\n\n<p></p>\n"},
        {"soft break ends a line", {text("a"), SOFT, RULE}, "a\n<hr />\n"},
        {"hard break", {text("a"), HARD, text("b")}, "a<br />\nb"},
        {"thematic break prefixed", {text("a"), RULE}, "a\n<hr />\n"},
        {"heading prefixed", {raw_html("<x>"), heading(1), end_heading(1)}, "<x>\n<h1></h1>\n"},
        {"block quote prefixed", {text("a"), open(Element::BlockQuote)}, "a\n<blockquote>\n"},
        {"list prefixed", {text("a"), list(true, 5)}, "a\n<ol start=\"5\">\n"},
        {"item prefixed", {text("a"), open(Element::ListItem)}, "a\n<li>"},
        {"definition parts prefixed",
         {text("a"), open(Element::DefinitionList), text("b"), open(Element::DefinitionTerm),
          text("c"), open(Element::DefinitionDetails)},
         "a\n<dl>\nb\n<dt>c\n<dd>"},
        {"code block after html without line end",
         {raw_html("<x>"), fenced("c"), close(Element::CodeBlock)},
         "<x>\n<pre><code class=\"language-c\"></code></pre>\n"},
        {"code block at a line start",
         {raw_html("<x>\n"), fenced(""), close(Element::CodeBlock)},
         "<x>\n<pre><code></code></pre>\n"},
        {"table is not prefixed", {raw_html("<x>"), open(Element::Table)}, "<x><table>"},
        {"inline tags are not prefixed",
         {raw_html("<x>"), open(Element::Emphasis), close(Element::Emphasis)},
         "<x><em></em>"},
        {"code span ends the line state",
         {raw_html("<x>\n"), MdEvent::of(EventKind::CodeSpan, "c"), RULE},
         "<x>\n<code>c</code>\n<hr />\n"},
        {"task marker ends a line",
         {open(Element::ListItem), MdEvent::task_marker(false), P, END_P},
         "<li><input disabled=\"\" type=\"checkbox\"/>\n<p></p>\n"},
    });
}

// No block is opened here, so nothing but the task marker ends with a line break. Two escapings
// are at work: text and code spans keep quotes, while math and titles turn them into entities.
// Link targets are escaped as URLs byte by byte, so the "â" of "Château", two bytes in UTF-8,
// becomes %C3%A2. The email kind puts mailto: in front of its target.
TEST(WriteHtml, InlineForms) {
    expect_cases({
        {"emphasis family",
         {open(Element::Emphasis), text("a"), close(Element::Emphasis), open(Element::Strong),
          text("b"), close(Element::Strong), open(Element::Strikethrough), text("c"),
          close(Element::Strikethrough), open(Element::Superscript), text("d"),
          close(Element::Superscript), open(Element::Subscript), text("e"),
          close(Element::Subscript)},
         "<em>a</em><strong>b</strong><del>c</del><sup>d</sup><sub>e</sub>"},
        {"text escaping keeps quotes", {text("a<b>&\"'")}, "a&lt;b&gt;&amp;\"'"},
        {"code span", {MdEvent::of(EventKind::CodeSpan, "a<b\"&")}, "<code>a&lt;b\"&amp;</code>"},
        {"inline math escapes as attribute",
         {MdEvent::of(EventKind::MathInline, "a<b\"'")},
         "<span class=\"math math-inline\">a&lt;b&quot;&#39;</span>"},
        {"display math",
         {MdEvent::of(EventKind::MathDisplay, "x^2 & y")},
         "<span class=\"math math-display\">x^2 &amp; y</span>"},
        {"raw inline html unchanged",
         {MdEvent::of(EventKind::RawInlineHtml, "<b a='&'>")},
         "<b a='&'>"},
        {"inline link with title",
         {link(LinkKind::Inline, "Le Château.html", "x&y"), text("x"), close(Element::Link)},
         "<a href=\"Le%20Ch%C3%A2teau.html\" title=\"x&amp;y\">x</a>"},
        {"title escaped as attribute",
         {link(LinkKind::Reference, "u", "\"q'"), close(Element::Link)},
         "<a href=\"u\" title=\"&quot;q&#39;\"></a>"},
        {"autolink",
         {link(LinkKind::Autolink, "http://a.b/?q=1&r"), close(Element::Link)},
         "<a href=\"http://a.b/?q=1&amp;r\"></a>"},
        {"email autolink",
         {link(LinkKind::Email, "moi@ici.fr"), close(Element::Link)},
         "<a href=\"mailto:moi@ici.fr\"></a>"},
        {"email with title",
         {link(LinkKind::Email, "a@b", "t"), close(Element::Link)},
         "<a href=\"mailto:a@b\" title=\"t\"></a>"},
        {"wiki link",
         {link(LinkKind::WikiLink, "La Taverne"), text("La Taverne"), close(Element::Link)},
         "<a href=\"La%20Taverne\">La Taverne</a>"},
        {"unchecked task marker",
         {MdEvent::task_marker(false)},
         "<input disabled=\"\" type=\"checkbox\"/>\n"},
        {"checked task marker",
         {MdEvent::task_marker(true)},
         "<input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n"},
    });
}

// Follows the two things a table keeps between events: the column index, which picks the alignment
// and restarts with each row, and whether cells are in the head (<th>) or the body (<td>).
TEST(WriteHtml, Tables) {
    // None sits between two set alignments, to show that such a column gets no style attribute and
    // still uses up its index.
    const Alignment left_none_right[] = {Alignment::Left, Alignment::None, Alignment::Right};
    const Alignment center[] = {Alignment::Center};
    // Returns the opening, text and closing events of one cell. The text is a view, so the content
    // passed in has to outlive the events; the callers pass literals.
    auto cell = [](std::string_view content) {
        return std::vector<MdEvent>{open(Element::TableCell), text(content),
                                    close(Element::TableCell)};
    };
    // The paragraph leaves the output at a line start. The table would not add a line break of its
    // own.
    std::vector<MdEvent> events{P, text("a"), END_P,
                                open(Element::Table, TableData{left_none_right}),
                                open(Element::TableHead)};
    for (const char* content : {"h1", "h2", "h3"}) {
        // Kept in a variable because begin() and end() must come from the same vector; two calls
        // to cell() would give iterators into two different ones.
        auto c = cell(content);
        events.insert(events.end(), c.begin(), c.end());
    }
    // Closing the head also closes its row and opens <tbody>, so the cells that follow are written
    // as <td>.
    events.push_back(close(Element::TableHead));
    events.push_back(open(Element::TableRow));
    // With three alignments, the cells 1 to 3 take left, none and right; the fourth is past the
    // end and has to come out as a plain <td> rather than read beyond the list.
    for (const char* content : {"1", "2", "3", "4"}) {  // one cell beyond the alignments
        auto c = cell(content);
        events.insert(events.end(), c.begin(), c.end());
    }
    events.push_back(close(Element::TableRow));
    events.push_back(open(Element::TableRow));
    auto c = cell("x");  // the cell index restarts with the row
    events.insert(events.end(), c.begin(), c.end());
    events.push_back(close(Element::TableRow));
    events.push_back(close(Element::Table));
    // Body rows end with a line break and the head row does not, so the first <tr> of the body
    // starts on the line after <tbody>.
    EXPECT_EQ(html_of(events),
              "<p>a</p>\n<table><thead><tr><th style=\"text-align: left\">h1</th><th>h2</th>"
              "<th style=\"text-align: right\">h3</th></tr></thead><tbody>\n"
              "<tr><td style=\"text-align: left\">1</td><td>2</td>"
              "<td style=\"text-align: right\">3</td><td>4</td></tr>\n"
              "<tr><td style=\"text-align: left\">x</td></tr>\n</tbody></table>\n");

    // A table with a head and no rows still gets an empty body. The paragraph after it shows that
    // the closing tag leaves the output at a line start, as no further break appears.
    EXPECT_EQ(html_of({open(Element::Table, TableData{center}), open(Element::TableHead),
                       open(Element::TableCell), text("h"), close(Element::TableCell),
                       close(Element::TableHead), close(Element::Table), P, END_P}),
              "<table><thead><tr><th style=\"text-align: center\">h</th></tr></thead><tbody>\n"
              "</tbody></table>\n<p></p>\n");

    // A second table starts from its own alignments and in head mode again.
    EXPECT_EQ(html_of({open(Element::Table, TableData{center}), open(Element::TableHead),
                       close(Element::TableHead), close(Element::Table),
                       open(Element::Table, TableData{}), open(Element::TableHead),
                       open(Element::TableCell), close(Element::TableCell),
                       close(Element::TableHead), close(Element::Table)}),
              "<table><thead><tr></tr></thead><tbody>\n</tbody></table>\n"
              "<table><thead><tr><th></th></tr></thead><tbody>\n</tbody></table>\n");
}

// A label gets the next number when it is first met, in a reference or in a definition, and keeps
// it afterwards.
TEST(WriteHtml, FootnotesAreNumberedInOrderOfFirstUse) {
    // The first "x" takes 1, the second "x" finds it again, and "y" takes 2.
    EXPECT_EQ(html_of({footnote_ref("x"), footnote_ref("x"), footnote_ref("y")}),
              "<sup class=\"footnote-reference\"><a href=\"#x\">1</a></sup>"
              "<sup class=\"footnote-reference\"><a href=\"#x\">1</a></sup>"
              "<sup class=\"footnote-reference\"><a href=\"#y\">2</a></sup>");

    // A definition met first takes the first number; its label is escaped as attribute.
    EXPECT_EQ(html_of({open(Element::FootnoteDefinition, FootnoteDefinitionData{"b\"&"}), P,
                       text("note"), END_P, close(Element::FootnoteDefinition), P,
                       footnote_ref("a"), footnote_ref("b\"&"), END_P}),
              "<div class=\"footnote-definition\" id=\"b&quot;&amp;\">"
              "<sup class=\"footnote-definition-label\">1</sup>\n<p>note</p>\n</div>\n"
              "<p><sup class=\"footnote-reference\"><a href=\"#a\">2</a></sup>"
              "<sup class=\"footnote-reference\"><a href=\"#b&quot;&amp;\">1</a></sup></p>\n");

    // Labels differ by case.
    EXPECT_EQ(html_of({footnote_ref("A"), footnote_ref("a")}),
              "<sup class=\"footnote-reference\"><a href=\"#A\">1</a></sup>"
              "<sup class=\"footnote-reference\"><a href=\"#a\">2</a></sup>");
}

TEST(WriteHtml, FootnoteNumbersHoldAcrossManyLabels) {
    // Enough labels to make the number table grow several times; each label is used
    // again after later ones, and must keep its first number.
    constexpr int LABELS = 1000;
    // All labels are made before the first event. Events hold views, and a vector that grows moves
    // its strings, which would leave views of short ones dangling.
    std::vector<std::string> labels;
    for (int i = 0; i < LABELS; ++i) {
        // Appended piece by piece: g++ 12 warns falsely about "x" + std::string at -O3.
        std::string label = "n";
        // 10007 is prime and larger than the number of labels, so the labels are all distinct, in
        // scattered order: i = 1 gives n7919 and i = 2 gives n5831 (15838 - 10007). The largest
        // product, 999 * 7919, fits in an int.
        label += std::to_string(i * 7919 % 10007);
        labels.push_back(std::move(label));
    }
    std::vector<MdEvent> events;
    std::string expected;
    // Puts the label into the link as it is, which holds because these labels are only a letter
    // and digits and need no escaping.
    auto reference = [](const std::string& label, int number) {
        return "<sup class=\"footnote-reference\"><a href=\"#" + label + "\">" +
               std::to_string(number) + "</a></sup>";
    };
    // Each round brings in label i, numbered i + 1, and then goes back to label i / 2. For i = 9
    // that is a new number 10 followed by the old number 5 of label 4. In round 0 both references
    // are to label 0 and both show 1.
    for (int i = 0; i < LABELS; ++i) {
        events.push_back(footnote_ref(labels[i]));
        expected += reference(labels[i], i + 1);
        events.push_back(footnote_ref(labels[i / 2]));
        expected += reference(labels[i / 2], i / 2 + 1);
    }
    EXPECT_EQ(html_of(events), expected);
}

// Between the opening and closing events of an image, content goes into the alt attribute instead
// of the page: tags are dropped, text is kept and escaped as an attribute. The title comes after
// alt in the output although it arrives with the opening event, so the writer has to hold it until
// the content is done.
TEST(WriteHtml, ImagesWriteTheirContentAsAltText) {
    // In "every inline kind", the soft break, the hard break and the thematic break each become
    // one space, math gets its dollar signs back, raw inline HTML is kept as escaped text and the
    // HTML block piece is dropped. An image inside an image adds only its content, so the writer
    // must not take the inner close for the outer one. If the events run out first, the tag is
    // still finished, title included.
    expect_cases({
        {"plain",
         {image("a b.png"), text("a"), close(Element::Image)},
         "<img src=\"a%20b.png\" alt=\"a\" />"},
        {"tags dropped, text kept",
         {image("i"), open(Element::Emphasis), text("a"), close(Element::Emphasis), text(" b"),
          close(Element::Image)},
         "<img src=\"i\" alt=\"a b\" />"},
        {"with title",
         {image("i", "t\"'&"), text("x"), close(Element::Image)},
         "<img src=\"i\" alt=\"x\" title=\"t&quot;&#39;&amp;\" />"},
        {"content escaped as attribute",
         {image("i"), text("\"<'"), close(Element::Image)},
         "<img src=\"i\" alt=\"&quot;&lt;&#39;\" />"},
        {"every inline kind",
         {image("i"), MdEvent::of(EventKind::CodeSpan, "c"), SOFT,
          MdEvent::of(EventKind::MathInline, "m<"), HARD, MdEvent::of(EventKind::MathDisplay, "d"),
          RULE, MdEvent::of(EventKind::RawInlineHtml, "<b>"), raw_html("<div>"),
          MdEvent::task_marker(true), MdEvent::task_marker(false), close(Element::Image)},
         "<img src=\"i\" alt=\"c $m&lt;$ $$d$$ &lt;b&gt;[x][ ]\" />"},
        {"nested image and link",
         {image("outer"), image("inner"), text("a"), close(Element::Image),
          link(LinkKind::Inline, "u"), text("b"), close(Element::Link), close(Element::Image),
          text("after")},
         "<img src=\"outer\" alt=\"ab\" />after"},
        {"footnote numbers shared with the page",
         {footnote_ref("n"), image("i"), footnote_ref("m"), footnote_ref("n"),
          close(Element::Image), footnote_ref("m")},
         "<sup class=\"footnote-reference\"><a href=\"#n\">1</a></sup>"
         "<img src=\"i\" alt=\"[2][1]\" />"
         "<sup class=\"footnote-reference\"><a href=\"#m\">2</a></sup>"},
        {"metadata state ignored inside",
         {image("i"), open(Element::MetadataBlock), text("t"), close(Element::MetadataBlock),
          close(Element::Image), text("u")},
         "<img src=\"i\" alt=\"t\" />u"},
        {"events ending inside an image",
         {image("i", "t"), text("a")},
         "<img src=\"i\" alt=\"a\" title=\"t\" />"},
        {"image then paragraph is prefixed",
         {image("i"), close(Element::Image), P, END_P},
         "<img src=\"i\" alt=\"\" />\n<p></p>\n"},
    });
}

// The defaults are heading level 1, a bullet list and empty link targets. Levels outside 1 to 6 go
// to the nearest end, so 9 is written as h6 and 0 as h1.
TEST(WriteHtml, ElementsWithoutTheirPayloadUseDefaults) {
    // A filter may send an element without its data; the writer must still write it.
    expect_cases({
        {"heading", {open(Element::Heading), close(Element::Heading)}, "<h1></h1>\n"},
        {"list", {open(Element::List), close(Element::List)}, "<ul>\n</ul>\n"},
        {"link", {open(Element::Link), close(Element::Link)}, "<a href=\"\"></a>"},
        {"image", {open(Element::Image), close(Element::Image)}, "<img src=\"\" alt=\"\" />"},
        {"table cell outside a table",
         {open(Element::TableCell), close(Element::TableCell)},
         "<td></td>"},
        {"heading level out of range", {heading(9), end_heading(0)}, "<h6></h1>\n"},
    });
}

// Views in an event may die at the next pull: this source rewrites every text it handed
// out before giving the next event, so a writer that keeps a view writes the wrong bytes.
class ScribblingSource final : public EventSource {
  public:
    explicit ScribblingSource(std::vector<MdEvent> events) : events_(std::move(events)) {}
    // Spoils the previous event before checking for the end, so even the last event's views are
    // overwritten by the pull that returns false.
    bool next(MdEvent& event) override {
        // Each string keeps its length, so its bytes are overwritten in place. A stale view then
        // reads '#' from memory that still exists, and the test fails on a visible difference.
        for (std::string& kept : storage_)
            kept.assign(kept.size(), '#');
        // The same for the alignments: a writer still looking at the old list would write every
        // column as centred.
        alignments_.assign(alignments_.size(), Alignment::Center);
        if (position_ == events_.size())
            return false;
        // The event is a copy. The views put into it below do not touch events_, whose own views
        // go on pointing at the test's data.
        event = events_[position_++];
        event.text = keep(event.text);
        // Moves the views of these three payloads into storage this source can spoil. Other
        // payloads pass through with their original views, so a test of those needs a branch of
        // its own here.
        if (auto* link = std::get_if<LinkData>(&event.data)) {
            link->target = keep(link->target);
            link->title = keep(link->title);
        } else if (auto* table = std::get_if<TableData>(&event.data)) {
            alignments_.assign(table->alignments.begin(), table->alignments.end());
            table->alignments = alignments_;
        } else if (auto* footnote = std::get_if<FootnoteDefinitionData>(&event.data)) {
            footnote->label = keep(footnote->label);
        }
        return true;
    }

  private:
    // Returns a view of a private copy of the text, good until the next call to next().
    std::string_view keep(std::string_view text) {
        storage_.emplace_back(text);
        return storage_.back();
    }
    std::vector<MdEvent> events_;
    std::size_t position_ = 0;
    // A deque, because adding at its end leaves the existing strings where they are. In a vector,
    // growth would move them and break the views handed out for the same event, such as a link's
    // target when its title is stored.
    std::deque<std::string> storage_;
    // Holds the alignments of the latest table only; the next table replaces them.
    std::vector<Alignment> alignments_;
};

// Covers data that is needed after later pulls: the image title, written once the alt text is
// complete; the footnote label, looked up again by a later reference; and the alignments, used
// when the cells arrive.
TEST(WriteHtml, KeepsNoViewPastThePull) {
    // Neither entry is Center, the value the source writes over them, so a stale list cannot give
    // the right answer by chance. They also differ from each other, which shows a wrong column
    // index.
    const Alignment right[] = {Alignment::Right, Alignment::Left};
    ScribblingSource source({
        image("i", "title"),
        text("alt"),
        close(Element::Image),
        open(Element::FootnoteDefinition, FootnoteDefinitionData{"lab"}),
        close(Element::FootnoteDefinition),
        footnote_ref("lab"),
        open(Element::Table, TableData{right}),
        open(Element::TableHead),
        open(Element::TableCell),
        close(Element::TableCell),
        open(Element::TableCell),
        close(Element::TableCell),
        close(Element::TableHead),
        close(Element::Table),
    });
    std::string out;
    write_html(source, out);
    EXPECT_EQ(out,
              "<img src=\"i\" alt=\"alt\" title=\"title\" />\n"
              "<div class=\"footnote-definition\" id=\"lab\">"
              "<sup class=\"footnote-definition-label\">1</sup></div>\n"
              "<sup class=\"footnote-reference\"><a href=\"#lab\">1</a></sup>"
              "<table><thead><tr><th style=\"text-align: right\"></th>"
              "<th style=\"text-align: left\"></th></tr></thead><tbody>\n</tbody></table>\n");
}

// Both runs append to the same string, which already holds text. The second run numbers "y" as 1
// although "z" had that number, and it puts no line break before <p> although the string ends in
// the middle of a line: the state begins anew and is not read from the string.
TEST(WriteHtml, EachRunStartsFresh) {
    std::string out = "kept";
    VectorSource first({footnote_ref("z"), text("no line end")});
    write_html(first, out);
    VectorSource second({P, footnote_ref("y"), END_P});
    write_html(second, out);
    EXPECT_EQ(out,
              "kept<sup class=\"footnote-reference\"><a href=\"#z\">1</a></sup>no line end"
              "<p><sup class=\"footnote-reference\"><a href=\"#y\">1</a></sup></p>\n");
}

// Texts go out in moves of sixteen bytes, the last one overlapping the one before, and under
// 16 bytes in pieces of eight or four bytes, some stored past the end of the output; each
// must come out whole, with nothing of it left past its end, while the output grows under
// them.
TEST(WriteHtml, TextsOfEveryLengthComeOutWhole) {
    // A deque, so that the views held by earlier events stay valid while thousands of further
    // strings are added.
    std::deque<std::string> texts;
    std::vector<MdEvent> events{P};
    std::string expected = "<p>";
    for (int round = 0; round < 4; ++round) {
        // Sizes 0 to 51 cover the empty text, everything below sixteen bytes, and up to three full
        // moves of sixteen with a rest. Over all places that makes 1378 texts a round, 5512 in
        // total.
        for (std::size_t size = 0; size < 52; ++size) {
            // Runs up to and including size: at place == size no index matches, so that text has
            // no '<' and is copied unchanged.
            for (std::size_t place = 0; place <= size; ++place) {
                std::string piece;
                std::string escaped;
                for (std::size_t i = 0; i < size; ++i) {
                    // The letters shift with the round, so the same size and place come with other
                    // bytes each time. For size 3, place 1 and round 0 the piece is "a<c" and its
                    // escaped form "a&lt;c".
                    const char c = i == place ? '<' : static_cast<char>('a' + (i + round) % 26);
                    piece.push_back(c);
                    escaped += c == '<' ? "&lt;" : std::string(1, c);
                }
                texts.push_back(piece);
                // The view has to be taken from the stored copy; piece itself ends with this pass
                // of the loop.
                events.push_back(text(texts.back()));
                expected += escaped;
            }
        }
    }
    events.push_back(END_P);
    EXPECT_EQ(html_of(events), expected + "</p>\n");

    // Through the parser's own writer, which writes into the caller's string.
    const std::string markdown = "x" + std::string(5000, '*') + "y";
    std::string html;
    // The asterisks form one single run between two letters. With no second run to pair with there
    // is no emphasis, so all 5000 have to come back as plain text.
    MarkdownParser parser = parse_markdown(markdown);
    write_html(parser, html);
    EXPECT_EQ(html, "<p>" + markdown + "</p>\n");
}

TEST(Escape, AppendsEscapedForms) {
    // The three functions share one signature, so a plain function pointer is enough to put them
    // in one table.
    struct EscapeCase {
        void (*escape)(std::string_view, std::string&);
        std::string_view input;
        std::string_view output;
    };
    // A URL keeps "%", so "%20" is not escaped twice, while a real space becomes %20. The single
    // quote is &#x27; in URLs but &#39; in attributes. The input with control bytes states its
    // length of 5, since a view made from the bare literal would stop before the zero byte.
    const EscapeCase cases[] = {
        {escape_text, "", ""},
        {escape_text, "plain text, \"quoted\" 'too'", "plain text, \"quoted\" 'too'"},
        {escape_text, "<a&b>", "&lt;a&amp;b&gt;"},
        {escape_text, "&&", "&amp;&amp;"},
        {escape_text, "é<", "é&lt;"},
        {escape_attribute, "\"a\" 'b' <c> &", "&quot;a&quot; &#39;b&#39; &lt;c&gt; &amp;"},
        {escape_attribute, "plain", "plain"},
        {escape_url, "azAZ09!#$%()*+,-./:;=?^_~@", "azAZ09!#$%()*+,-./:;=?^_~@"},
        {escape_url, "a b\"<>\\[]{}|`", "a%20b%22%3C%3E%5C%5B%5D%7B%7D%7C%60"},
        {escape_url, "&'", "&amp;&#x27;"},
        {escape_url, "%20 stays", "%20%20stays"},
        {escape_url, std::string_view("\x01\x7f\t\n\0", 5), "%01%7F%09%0A%00"},
        {escape_url, "é€", "%C3%A9%E2%82%AC"},
    };
    for (const EscapeCase& c : cases) {
        // Starts with some text in the string, to show that the functions append and leave what
        // was there.
        std::string out = "pre:";
        c.escape(c.input, out);
        EXPECT_EQ(out, "pre:" + std::string(c.output)) << c.input;
    }
}

// Long texts are escaped sixteen bytes at a time, short ones byte by byte: every byte, at
// the start of a sixteen-byte piece, inside one or in the last bytes read in one piece,
// must come out as it does alone.
TEST(Escape, EveryByteComesOutAsAloneInLongTexts) {
    for (auto escape : {escape_text, escape_attribute, escape_url}) {
        // An int counter, because a char could not reach 256 and the loop would not end.
        for (int value = 0; value < 256; ++value) {
            const std::string byte(1, static_cast<char>(value));
            // The expected form comes from escaping the byte by itself, so the test compares the
            // long path with the short one and not with a second table of escapes.
            std::string alone;
            escape(byte, alone);
            // Counted in pieces of sixteen, these are the first byte of a piece, its middle, its
            // last byte, the first byte of the second piece and one further inside it.
            for (std::size_t before : {0u, 7u, 15u, 16u, 21u}) {
                const std::string padding_before(before, 'a');
                // The total stays at 41 bytes wherever the byte stands: two full pieces of sixteen
                // and nine bytes more.
                const std::string padding_after(40 - before, 'a');
                std::string out;
                escape(padding_before + byte + padding_after, out);
                // The padding can be compared as it is because 'a' comes out unchanged from all
                // three functions.
                EXPECT_EQ(out, padding_before + alone + padding_after)
                    << "byte " << value << " after " << before;
            }
        }
    }
}

}  // namespace
}  // namespace skelda
