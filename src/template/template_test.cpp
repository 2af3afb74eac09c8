/*
 * Pins down the exact HTML and console output of the template module, so that a changed byte in a
 * fixed text or a changed filling rule shows up as a failed comparison. The fixed texts are
 * checked by size, digest and placeholder count, and some later tests build their expected pages
 * from those same texts. Kinds that should print nothing are rendered through a helper that also
 * checks the console; side notes, which do print, are given a stream of their own. Most tests are
 * tables of input and expected output, with the input added to the failure message where the
 * output alone would not identify the row. The tests share no mutable state, so their order does
 * not matter.
 */
#include "template/template.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/lines.hpp"
#include "support/occurrences.hpp"
#include "template/tag_hue.hpp"

namespace skelda {
namespace {

using testing::count_of;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// 64-bit FNV-1a: the byte is mixed in by XOR before the multiplication, and the product wraps
// modulo 2^64, which unsigned arithmetic guarantees. Swapping the two steps gives a different hash
// (FNV-1) and would invalidate the digests below. Empty text gives the starting value.
std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const char c : text) {
        // Where char is signed, a byte of 0x80 or more, such as those of "ç" in the page, would be
        // sign-extended and flip the upper bits of h too; the cast keeps the digest the same on
        // every platform.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3u;
    }
    return h;
}

// Renders a value and checks that nothing reached the console. The check is not fatal, so the HTML
// is still returned and the caller's own comparison runs as well. A Sidenote cannot go through
// here, since it prints at least a line break.
std::string render_quietly(const Template& value) {
    std::ostringstream console;
    std::string html = render(value, console);
    EXPECT_EQ(console.str(), "");
    return html;
}

// The texts are fixed byte for byte; the digests were taken from the reviewed texts (for the
// page, every line but the site icon's, which is ours to draw).
TEST(TemplateTexts, AreByteForByteTheReviewedTexts) {
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t size;
        std::uint64_t digest;
        // Each placeholder with the number of times it must occur: a tag's text, for instance,
        // stands in the link target, in the id and in the visible label, hence 3.
        std::vector<std::pair<std::string_view, std::size_t>> placeholders;
    };
    const std::vector<Case> cases = {
        {"POST",
         POST_TEMPLATE,
         453,
         0xcb7520d17529a6a9u,
         {{"{{ title }}", 1}, {"{{ tags }}", 1}, {"{{ toc }}", 1}, {"{{ content }}", 1}}},
        {"TAG", TAG_TEMPLATE, 104, 0xdf5eadc76a528b02u, {{"{{ tag }}", 3}, {"{{ tag-hue }}", 1}}},
        {"FIGURE",
         FIGURE_TEMPLATE,
         129,
         0x0fc242e0e3af985du,
         {{"{{ url }}", 1}, {"{{ alt }}", 1}, {"{{ size }}", 1}, {"{{ title }}", 1}}},
        {"SIDENOTE",
         SIDENOTE_TEMPLATE,
         221,
         0xf2e1714285daedb2u,
         {{"{{ id }}", 5}, {"{{ definition }}", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.size(), c.size);
        EXPECT_EQ(fnv1a(c.text), c.digest);
        EXPECT_THAT(std::string(c.text), EndsWith("\n"));
        EXPECT_EQ(c.text.find('\t'), std::string_view::npos);
        for (const auto& [placeholder, n] : c.placeholders) {
            EXPECT_EQ(count_of(c.text, placeholder), n) << placeholder;
        }
        // Catches an opened placeholder that is not closed, or the reverse, including one whose
        // name is not in the list above.
        EXPECT_EQ(count_of(c.text, "{{"), count_of(c.text, "}}"));
    }
}

TEST(TemplateTexts, PageHasSixtyOneLinesAndItsOwnIcon) {
    // Checked on its own because the text rebuilt below gets a line break after every line, so its
    // digest could not show that the last one was missing.
    EXPECT_TRUE(PAGE_TEMPLATE.ends_with('\n')) << "text does not end with a line break";
    const std::vector<std::string> lines = testing::split_lines(PAGE_TEMPLATE);
    // Fatal, because lines[7] is read further down and must exist.
    ASSERT_EQ(lines.size(), 61u);
    EXPECT_EQ(count_of(PAGE_TEMPLATE, "{{ content }}"), 1u);
    EXPECT_EQ(PAGE_TEMPLATE.find('\t'), std::string_view::npos);
    EXPECT_EQ(count_of(PAGE_TEMPLATE, "{{"), 1u);

    std::string without_icon;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 7) {
            without_icon += lines[i] + "\n";
        }
    }
    EXPECT_EQ(fnv1a(without_icon), 0xb9561623483fc6c7u);

    // Lines 28 and 46 end with one blank, and only those.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The page has empty lines, and back() on an empty string is undefined, so emptiness is
        // tested first.
        const bool trailing_blank = !lines[i].empty() && lines[i].back() == ' ';
        EXPECT_EQ(trailing_blank, i == 27 || i == 45) << "line " << i + 1;
    }

    // Line 8: a percent-encoded single-colour SVG with single-quoted attributes.
    const std::string& icon = lines[7];
    const std::string prefix =
        "                <link rel=\"icon\" type=\"image/svg+xml\" href=\"data:image/svg+xml,";
    ASSERT_THAT(icon, StartsWith(prefix));
    ASSERT_THAT(icon, EndsWith("\">"));
    // What lies between the prefix and the closing quote and bracket, hence the 2. Both checks
    // above have to be fatal: on a line that is too short the unsigned subtraction would wrap
    // round.
    const std::string data = icon.substr(prefix.size(), icon.size() - prefix.size() - 2);
    EXPECT_THAT(data, StartsWith("%3Csvg"));
    EXPECT_THAT(data, EndsWith("%3C/svg%3E"));
    EXPECT_THAT(data, HasSubstr("xmlns='http://www.w3.org/2000/svg'"));
    // A double quote would end the href attribute and a "#" would start a URL fragment, cutting
    // the picture off; these characters must appear in percent-encoded form, such as %23 for "#".
    EXPECT_EQ(data.find_first_of("<>#\" "), std::string::npos) << data;
    // Taken as unsigned char so that a non-ASCII byte compares as 0x80 or more and fails, instead
    // of passing as a negative number.
    for (const unsigned char c : data) {
        EXPECT_LT(c, 0x80u) << "the data URL is ASCII";
    }
    EXPECT_EQ(count_of(data, "%23"), 1u) << "one colour";
}

// The replacement is one for one: two blanks give two hyphens and blanks at the ends are not
// trimmed. Tabs, no-break spaces, apostrophes, accents and letter case stay as they are.
TEST(HeadingId, ReplacesEachBlankAndNothingElse) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Le Roi Noir", "Le-Roi-Noir"},
        {"a  b", "a--b"},
        {" bord ", "-bord-"},
        {"L'Été à Vastmoor", "L'Été-à-Vastmoor"},
        {"tab\there\u00a0nbsp", "tab\there\u00a0nbsp"},
        {"", ""},
    };
    for (const auto& [text, id] : cases) {
        EXPECT_EQ(heading_id(text), id) << text;
    }
}

// The hash starts at 0 and takes h = h * 31 + value for each scalar value; the hue is h modulo
// 360. For "#MJ" (35, 77, 74): 35 * 31 + 77 = 1162, then 1162 * 31 + 74 = 36096, and 36096 - 100 *
// 360 = 96. For the invalid byte: 35 * 31 + 65533 = 66618, which leaves 18. A long tag such as
// "#personnage" overflows, and h keeps the low 32 bits.
TEST(TagHue, FollowsTheThirtyOneMultiplierOverScalarValues) {
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"#MJ", 96},              // h = 36096
        {"#Lieu", 104},           //
        {"#été", 347},            // each accented letter is one scalar value, not two bytes
        {"#personnage", 81},      // h = 2210648841, above 2^31: unsigned
        {"", 0},                  //
        {"#e\u0301te\u0301", 1},  // decomposed: the combining mark is its own scalar value
        {"#\U0001D538x", 155},    // four-byte sequence
        {"#\xff", 18},            // an invalid byte counts as U+FFFD
    };
    for (const auto& [tag, hue] : cases) {
        EXPECT_EQ(tag_hue(tag), hue) << tag;
    }
}

// The tag carries its own "#" and the template adds one before it, hence the double "##" in the
// link. Just the exact tag "#Page" renders as nothing; "#Pages" is an ordinary tag. An index entry
// encodes its two values differently: the file name is percent-encoded with its blanks kept, while
// the title is HTML-escaped.
TEST(Render, SmallKindsAndTheirExactForms) {
    const std::vector<std::pair<Template, std::string>> cases = {
        {Heading{"Le Roi Noir", "h2"}, "<h2 id='Le-Roi-Noir'>Le Roi Noir</h2>"},
        {Heading{"L'île", "h1"}, "<h1 id='L'île'>L'île</h1>"},
        {Heading{"", "h2"}, "<h2 id=''></h2>"},
        {Tag{"#MJ"},
         "<a href=\"tags.html##MJ\" id=\"#MJ\" class=\"tag\" style=\"--tag-hue: 96\">#MJ</a>\n"},
        {Tag{"#été"},
         "<a href=\"tags.html##été\" id=\"#été\" class=\"tag\" style=\"--tag-hue: "
         "347\">#été</a>\n"},
        {Tag{"#Page"}, ""},
        {Tag{"#Pages"},
         "<a href=\"tags.html##Pages\" id=\"#Pages\" class=\"tag\" style=\"--tag-hue: 201\">"
         "#Pages</a>\n"},
        {TagIndexEntry{"Le port", "Port.html"}, "<li><a href=\"Port.html\">Le port</a></li>"},
        {TagIndexEntry{"Le <b>port</b> & \"co\"", "Port #2 \"<b>\" 50%?.html"},
         "<li><a href=\"Port %232 %22%3Cb%3E%22 50%25%3F.html\">Le &lt;b&gt;port&lt;/b&gt; &amp; "
         "&quot;co&quot;</a></li>"},
        {Toc{}, ""},
    };
    for (const auto& [value, html] : cases) {
        EXPECT_EQ(render_quietly(value), html);
    }
}

// The level is compared with that of the entry before, starting from 0. A rise opens one list and
// a drop closes one, however many levels are jumped: h1, h3, h1 gives one opening and one closing
// around the middle entry. In the last row h0 equals the starting level and opens nothing, h255
// opens a list, and h007 reads as 7 and closes it. Nothing is added after the last entry.
TEST(Render, TocOpensOnRiseClosesOnceOnDropAndLeavesListsOpen) {
    // The id is passed apart from the text so that the expected anchor is spelled out in the table
    // instead of being computed by heading_id.
    auto item = [](const std::string& id, const std::string& text) {
        return "<li><a href='#" + id + "'>" + text + "</a></li>";
    };
    const std::vector<std::pair<std::vector<TocEntry>, std::string>> cases = {
        {{{"h1", "A"}, {"h2", "B"}, {"h2", "C"}, {"h1", "D"}},
         "<ul>" + item("A", "A") + "<ul>" + item("B", "B") + item("C", "C") + "</ul>" +
             item("D", "D")},
        {{{"h1", "A"}, {"h3", "B"}, {"h1", "C"}},
         "<ul>" + item("A", "A") + "<ul>" + item("B", "B") + "</ul>" + item("C", "C")},
        {{{"h3", "A"}, {"h1", "B"}, {"h6", "C"}},
         "<ul>" + item("A", "A") + "</ul>" + item("B", "B") + "<ul>" + item("C", "C")},
        {{{"h2", "Le grand combat"}, {"h2", "L'aube"}, {"h2", ""}},
         "<ul>" + item("Le-grand-combat", "Le grand combat") + item("L'aube", "L'aube") +
             item("", "")},
        {{{"h0", "zero"}, {"h255", "deep"}, {"h007", "seven"}},
         item("zero", "zero") + "<ul>" + item("deep", "deep") + "</ul>" + item("seven", "seven")},
    };
    for (const auto& [entries, html] : cases) {
        EXPECT_EQ(render_quietly(Toc{entries}), html);
    }
}

// A readable level is an "h" followed by decimal digits alone, with a value up to 255: "h255" and
// "h007" pass in the test above, while "h256" and "h-1" stop the program.
TEST(RenderDeathTest, TocStopsOnALevelTagItCannotRead) {
    for (const std::string level : {"2", "h", "x2", "h2a", "h256", "h-1"}) {
        // The statement runs in a child process, so its end does not stop the loop; the second
        // argument is matched against what the child wrote to its error output.
        EXPECT_DEATH(render_quietly(Toc{{{level, "t"}}}), "heading level") << level;
    }
}

TEST(Render, SidenotePrintsItsDefinitionEveryTime) {
    const std::string expected_html =
        "<sup id=\"fnref:n1\"><a href=\"#sn-n1\" class=\"footnote-ref\" "
        "role=\"doc-noteref\">n1</a></sup>\n"
        "<span class=\"sidenote sidenote-fn\" aria-hidden=\"true\" data-sn=\"n1\" "
        "id=\"sn-n1\">Voir <em>ceci</em></span>\n";
    // One stream for both calls: the second must print the definition again, which shows that no
    // note is remembered as already printed.
    std::ostringstream console;
    EXPECT_EQ(render(Sidenote{"n1", "Voir <em>ceci</em>"}, console), expected_html);
    EXPECT_EQ(render(Sidenote{"n1", "Voir <em>ceci</em>"}, console), expected_html);
    EXPECT_EQ(console.str(), "Voir <em>ceci</em>\nVoir <em>ceci</em>\n");

    // An empty definition still prints its line break.
    std::ostringstream empty_console;
    const std::string html = render(Sidenote{"x", ""}, empty_console);
    EXPECT_EQ(empty_console.str(), "\n");
    EXPECT_THAT(html, EndsWith("id=\"sn-x\"></span>\n"));

    // The console shows the definition's control characters as U+FFFD; the page keeps it.
    std::ostringstream escaped_console;
    // Just the escape byte is a control character; the "[2J" after it is plain text and stays in
    // both outputs.
    EXPECT_THAT(render(Sidenote{"e", "a\x1b[2Jb"}, escaped_console), HasSubstr(">a\x1b[2Jb<"));
    EXPECT_EQ(escaped_console.str(), "a\uFFFD[2Jb\n");
}

// After the id is filled, the text holds "{{ definition }}" six times: five from the id's places
// and one of its own. The definition then fills them all. In the opposite order the five would
// remain in the output.
TEST(Render, SidenoteFillsTheIdBeforeTheDefinition) {
    std::ostringstream console;
    const std::string html = render(Sidenote{"{{ definition }}", "D"}, console);
    EXPECT_THAT(html, StartsWith("<sup id=\"fnref:D\">"));
    EXPECT_EQ(count_of(html, "{{"), 0u);
}

TEST(Render, PageInsertsContentOnceWithoutRescanning) {
    const std::string html = render_quietly(Page{"<p>{{ content }}</p>"});
    const std::string page(PAGE_TEMPLATE);
    // The expected page is cut around this position, which relies on the placeholder occurring
    // exactly once, as checked in the test of the page text.
    const std::size_t at = page.find("{{ content }}");
    EXPECT_EQ(html, page.substr(0, at) + "<p>{{ content }}</p>" +
                        page.substr(at + std::string_view("{{ content }}").size()));
}

TEST(Render, PostFillsContentFirstSoLaterPlaceholdersInTheBodyAreFilledToo) {
    // The whole page is checked against the rule in the next test; here, what the body
    // became: every placeholder it holds filled but its own "{{ content }}".
    const Post post{"<p>{{ toc }} {{ title }} {{ tags }} {{ content }}</p>", "<a>T</a>\n",
                    "Le Titre", "<ul><li>x</li>"};
    // The fragment takes in the indentation before the content's place and the closing article
    // line after it, which ties the match to the body and not to the heading or the aside, where
    // the same values also appear.
    EXPECT_THAT(
        render_post_page(post),
        HasSubstr("\n                <p><ul><li>x</li> Le Titre <a>T</a>\n {{ content }}</p>\n"
                  "        </article>\n"));
}

TEST(Render, PostIsTheTemplateFilledOnePlaceholderAfterAnother) {
    // The rule, written out: content, tags, title, toc, each replacing every occurrence in
    // the text so far, without rescanning its own value.
    auto filled = [](const Post& post) {
        std::string text(POST_TEMPLATE);
        const std::pair<std::string, std::string> order[] = {{"{{ content }}", post.content},
                                                             {"{{ tags }}", post.tags},
                                                             {"{{ title }}", post.title},
                                                             {"{{ toc }}", post.toc}};
        // The order decides the result: a placeholder inside a value is filled if its turn is
        // still to come, and stays if its turn has passed.
        for (const auto& [placeholder, value] : order) {
            // The search resumes after the value just inserted. Resuming at its start would loop
            // forever on a content that holds "{{ content }}". With an empty value it resumes at
            // the character that followed the placeholder.
            for (std::size_t at = text.find(placeholder); at != std::string::npos;
                 at = text.find(placeholder, at + value.size())) {
                text.replace(at, placeholder.size(), value);
            }
        }
        return text;
    };
    // Besides ordinary and empty values, these hold half markers and placeholders in awkward
    // places. In the fifth post the title's value is "{{ title }}" and the toc's is "{{ content
    // }}": the first is not rescanned and the second arrives after the content's turn, so both
    // stay in the page as text.
    const Post posts[] = {
        {"<p>Corps</p>\n", "<a>#t</a>\n", "Grom", "<ul><li>x</li>"},
        {"", "", "", ""},
        {"<p>{{ title }} et {{ toc }}</p>", "", "Titre", "T"},
        {"<p>a {</p>", "{ x }}", "{{ toc", "}}"},
        {"<p>{{ content }}{{ tags</p>", " }}", "{{ title }}", "{{ content }}"},
        {"<p>{{ inconnu }} }} {{</p>", "<a>t</a>", "Ti", "{"},
        {"<p>{{ toc }} {{ title }} {{ tags }} {{ content }}</p>", "<a>T</a>\n", "Le Titre",
         "<ul><li>x</li>"},
    };
    for (const Post& post : posts) {
        // The page of a post, rendered in one pass, is the filled post in a page.
        EXPECT_EQ(render_post_page(post), render_quietly(Page{filled(post)}))
            << post.content << post.title;
    }
}

TEST(Render, PostWithEmptyValuesKeepsTheAside) {
    const std::string html = render_post_page(Post{"", "", "", ""});
    // The indentation and line break around the toc belong to the template, so an empty toc leaves
    // a line of 24 blanks.
    EXPECT_THAT(html, HasSubstr("<aside class=\"post-toc\">\n                        \n"));
    EXPECT_THAT(html, HasSubstr("<h1 class=\"post-title\"></h1>"));
}

TEST(Render, FigureTakesValuesAsTheyAreInItsFillingOrder) {
    // The url goes in first, so a url holding a later placeholder has it filled as well.
    const std::string html = render_quietly(Figure{"port{{ size }}.jpg", "", "Le \"port\"", "400"});
    EXPECT_EQ(html,
              "<figure>\n"
              "        <img src=\"port400.jpg\" alt=\"Le \"port\"\" width=\"400\">\n"
              "        <figcaption></figcaption>\n"
              "</figure>\n");
}

// A caption becomes whole paragraphs, each with its own line break, inside the figcaption; an
// empty one gives no paragraph at all. "#tag" stays plain text here, while "[[Lien]]" becomes a
// link.
TEST(Render, FigureCaptionIsMarkdown) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Le *port*", "<p>Le <em>port</em></p>\n"},
        {"Un\n\nDeux", "<p>Un</p>\n<p>Deux</p>\n"},
        {"", ""},
        {"a <b> & #tag [[Lien]]", "<p>a <b> &amp; #tag <a href=\"Lien\">Lien</a></p>\n"},
    };
    for (const auto& [caption, html] : cases) {
        EXPECT_EQ(render_quietly(Figure{"p.jpg", caption, "P", "1"}),
                  "<figure>\n"
                  "        <img src=\"p.jpg\" alt=\"P\" width=\"1\">\n"
                  "        <figcaption>" +
                      html +
                      "</figcaption>\n"
                      "</figure>\n")
            << caption;
    }
}

// Footnotes are numbered in the order they are first referred to, not by label: "y" comes first
// and gets 1, "x" gets 2. A count carried over between calls would give other numbers the second
// time.
TEST(RenderMarkdown, StartsEveryCallWithAFreshWriter) {
    const std::string text = "b[^y] a[^x]\n";
    const std::string first = render_markdown(text);
    EXPECT_EQ(first,
              "<p>b<sup class=\"footnote-reference\"><a href=\"#y\">1</a></sup> "
              "a<sup class=\"footnote-reference\"><a href=\"#x\">2</a></sup></p>\n");
    EXPECT_EQ(render_markdown(text), first);
    // The metadata block between the "---" lines leaves no output, and strikethrough and inline
    // math are recognised.
    EXPECT_EQ(render_markdown("---\ntitle: x\n---\n~~s~~ $m$\n"),
              "<p><del>s</del> <span class=\"math math-inline\">m</span></p>\n");
}

// Tags are compared byte by byte after the common "#": "L" (0x4C), "P" (0x50), "p" (0x70), then
// the first byte of "é" (0xC3). The pages of one tag keep the order they were added in, so Bob
// stays before Alice. Links use the file name without its folders.
TEST(Render, TagIndexListsTagsInByteOrderWithTheirPages) {
    TagMap tags;
    tags["#pnj"] = {{"Bob", "/notes/pnj/Bob.md"}, {"Alice", "/notes/Alice.md"}};
    tags["#Lieu"] = {{"Taverne", "/notes/lieux/Taverne.md"}};
    tags["#été"] = {{"Plan", "/notes/Plan.txt"}, {"Lore", "/notes/Lore"}};
    tags["#Page"] = {{"Une aventure de Vastmoor", "/notes/Une aventure de Vastmoor.md"}};
    const std::string html = render_tag_index(tags);
    auto tag = [](const std::string& name) { return render_quietly(Tag{name}); };
    const std::string content =
        "<div id=tagpage>" + tag("#Lieu") +
        "<ul><li><a href=\"Taverne.html\">Taverne</a></li></ul>"
        // "#Page" has no link, but its list stays; the campaign page is "index.html".
        "<ul><li><a href=\"index.html\">Une aventure de Vastmoor</a></li>"
        "</ul>" +
        tag("#pnj") +
        "<ul><li><a href=\"Bob.html\">Bob</a></li><li><a href=\"Alice.html\">Alice</a></li>"
        "</ul>" +
        tag("#été") +  // "é" starts with a byte above every ASCII letter
        "<ul><li><a href=\"Plan.html\">Plan</a></li><li><a href=\"Lore.html\">Lore</a></li>"
        "</ul></div>";
    EXPECT_EQ(html, render_quietly(Page{content}));
}

// Only the last extension is dropped, so "notes.md.md" keeps one ".md" and "Acte 1.2.md" keeps its
// number. A leading dot does not start an extension, and a final dot counts as an empty one. The
// campaign page is recognised by its name without the extension, hence the ".txt" row.
TEST(Render, TagIndexPageNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/n/notes.md.md", "notes.md.html"},
        {"/n/a.mdx", "a.html"},
        {"/n/.md", ".md.html"},
        {"/n/Acte 1.2.md", "Acte 1.2.html"},
        {"/n/fin.", "fin.html"},
        {"relatif.md", "relatif.html"},
        {"/n/caf\xe9.md", "caf\uFFFD.html"},  // not UTF-8: the invalid byte is replaced
        {"/n/Une aventure de Vastmoor.md", "index.html"},  // renamed by the build
        {"/n/Une aventure de Vastmoor.txt", "index.html"},
    };
    for (const auto& [path, href] : cases) {
        // A new map for each row, so the index holds a single tag with a single page and the whole
        // list can be matched.
        TagMap tags;
        tags["#x"] = {{"T", path}};
        EXPECT_THAT(render_tag_index(tags),
                    HasSubstr("<ul><li><a href=\"" + href + "\">T</a></li></ul>"))
            << path;
    }
}

// With no tags the division is still written, so the result is a complete page.
TEST(Render, EmptyTagIndexIsAnEmptyDivisionInAPage) {
    EXPECT_EQ(render_tag_index({}), render_quietly(Page{"<div id=tagpage></div>"}));
}

}  // namespace
}  // namespace skelda
