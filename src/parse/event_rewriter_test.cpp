/*
 * Feeds Markdown events through EventRewriter and checks what comes out: the HTML, the warnings
 * and traces on the console, and the headings collected on the way. Most tests hand-build a list
 * of events, which a source replays into the rewriter while write_html pulls from its other end,
 * so all results exist only once the writer has finished. One test pulls events by hand to check
 * how long returned texts live, and another starts from Markdown text and the real parser. The
 * last group calls wiki_image_html directly and tries names that HTML, URLs or a terminal could
 * misread. The wiki link tests depend on a temporary output directory whose pages are created
 * before each test.
 */
#include "parse/event_rewriter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "markdown/html_writer.hpp"
#include "markdown/parser.hpp"
#include "support/console_lines.hpp"
#include "support/events.hpp"
#include "support/site_html.hpp"
#include "support/temp_dir.hpp"

namespace skelda {

// googletest finds this function by argument-dependent lookup, so it has to stay outside the
// unnamed namespace below. A failed comparison of headings then shows entries such as (h2, "Le Roi
// Noir") instead of raw bytes.
void PrintTo(const TocEntry& entry, std::ostream* out) {
    *out << "(" << entry.level << ", \"" << entry.text << "\")";
}

namespace {

namespace fs = std::filesystem;
using testing::close;
using testing::code_span;
using testing::end_heading;
using testing::END_P;
using testing::footnote_ref;
using testing::heading;
using testing::image;
using testing::link;
using testing::open;
using testing::P;
using testing::text;
using testing::VectorSource;

// Counts what passes through, to prove one event out for each event in.
class CountingSource final : public EventSource {
  public:
    // Keeps only a reference, so the inner source must outlive this object.
    explicit CountingSource(EventSource& inner) : inner_(inner) {}
    // The final call, which returns false, is not counted, so the total is the number of events
    // delivered and not the number of pulls.
    bool next(MdEvent& event) override {
        const bool more = inner_.next(event);
        count += more ? 1 : 0;
        return more;
    }
    // Meaningful as a total only after the consumer has pulled until the end.
    std::size_t count = 0;

  private:
    EventSource& inner_;
};

MdEvent footnote_definition(std::string_view label) {
    return open(Element::FootnoteDefinition, FootnoteDefinitionData{label});
}

// The constants from here to END_CODE are shared by many cases. Each event list copies them, so no
// case can change what another one sees.
const MdEvent EM = open(Element::Emphasis);
const MdEvent END_EM = close(Element::Emphasis);
const MdEvent END_LINK = close(Element::Link);
const MdEvent END_IMAGE = close(Element::Image);
const MdEvent END_FOOTNOTE = close(Element::FootnoteDefinition);
const MdEvent CODE = open(Element::CodeBlock, CodeBlockData{false, {}});
const MdEvent END_CODE = close(Element::CodeBlock, CodeBlockData{false, {}});

// The heading with attributes is built from these two arrays. At namespace scope they outlast the
// case table, whether the event copies them or only points at them.
const std::string_view CLASSES[] = {"large"};
const HeadingAttribute ATTRIBUTES[] = {{"data-x", "1", true}};

// What the red warning for a missing page prints; "$OUT" stands for the output directory.
std::string missing(std::string_view target) {
    // The case tables are written without knowing the temporary directory, so the placeholder
    // stays in until with_output_dir replaces it just before the comparison. The target goes in as
    // the link spells it, without an .html ending.
    return testing::missing_page("$OUT/" + std::string(target)) + "\n";
}

// Replaces every placeholder, because one expected console text may hold several warnings. The
// search starts again from the front after each replacement, so the loop ends only if dir does not
// itself contain "$OUT".
std::string with_output_dir(std::string text, const std::string& dir) {
    for (std::size_t at = text.find("$OUT"); at != std::string::npos; at = text.find("$OUT")) {
        text.replace(at, 4, dir);
    }
    return text;
}

// The figure that the rewriter should hand over; how a Figure renders is the template
// module's concern, which values go into it is the rewriter's.
std::string figure(std::string url, std::string title, std::string alt, std::string size) {
    std::ostringstream console;
    // Whatever render reports goes to the local stream and is dropped, so building an expected
    // value leaves no trace in the console text that a test compares.
    return render(Figure{std::move(url), std::move(title), std::move(alt), std::move(size)},
                  console);
}

// Owns the directory and the tag matcher that the rewriter is given. googletest makes a new
// fixture for each test, so pages added by one test are not there for the next.
class EventRewriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before the files below, as opening an output stream does not create missing
        // directories.
        fs::create_directories(output_dir_);
        // Pages that earlier notes wrote, and files that a wiki link must not reach.
        touch(output_dir_ + "/Taverne.html");
        // Links to this page are expected to lead to index.html although the file carries the
        // page's own name.
        touch(output_dir_ + "/Une aventure de Vastmoor.html");
        // The quotes and angle brackets belong to the file name. They let a test check that the
        // lookup uses the raw name while the link address carries the encoded one.
        touch(output_dir_ + "/Le \"Château\" <b>.html");
        // The subdirectory holds a page that does exist under the path "Lieux/Taverne". A link
        // with that target must still be reported as missing, which shows that the slash is what
        // rules it out and not an absent file.
        fs::create_directories(output_dir_ + "/Lieux");
        touch(output_dir_ + "/Lieux/Taverne.html");
        // Lies next to the output directory, exactly where the target "../secret" would lead if it
        // were simply joined to the path.
        touch((root_ / "secret.html").string());
    }

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the next line runs.
    static void touch(const std::string& path) { std::ofstream(path) << "<article></article>"; }

    // The three results of one pass, copied out so that they outlive the rewriter and its streams.
    struct Run {
        std::string html;
        std::string console;
        std::vector<TocEntry> headings;
    };

    // The pages a build that writes `written` can reach: those, and the files of the
    // output directory, looked for when asked.
    SitePages pages(const std::vector<std::string>& written = {}) const {
        // Builds a new object on each call, so nothing that a lookup might keep in it carries over
        // from one run to the next.
        return SitePages(output_dir_, std::nullopt, written);
    }

    // Takes the events by value, which lets a table row be run without being changed. The
    // footnotes and the written names are borrowed for the length of the call.
    Run rewrite(std::vector<MdEvent> events, const std::vector<FootnoteEntry>& footnotes = {},
                const std::vector<std::string>& written = {}) {
        // Must be read before the next line moves the vector away.
        const std::size_t in = events.size();
        VectorSource source(std::move(events));
        Run run;
        std::ostringstream console;
        const SitePages site_pages = pages(written);
        EventRewriter rewriter(source, RewriteContext{tag_matcher_, site_pages}, run.headings,
                               footnotes, console);
        // Sits between the rewriter and the writer, so it counts what the rewriter gives out. The
        // check below therefore also covers blanked events: a tag text, or all that follows a hide
        // marker, must still come out as events even though the HTML shows nothing of them.
        CountingSource counted(rewriter);
        write_html(counted, run.html);
        EXPECT_EQ(counted.count, in) << "one event out for each event in";
        // The rewriter works only while the writer pulls, so the stream must be read after
        // write_html returns.
        run.console = console.str();
        return run;
    }

    // A paragraph of wiki links without text, one per target.
    static std::vector<MdEvent> wiki_links(const std::vector<std::string>& targets) {
        // The result has two events per target plus the paragraph's open and close, so six targets
        // give 14 events.
        std::vector<MdEvent> events = {P};
        for (const std::string& target : targets) {
            events.push_back(link(LinkKind::WikiLink, target));
            events.push_back(END_LINK);
        }
        events.push_back(END_P);
        return events;
    }

    // The order of these members matters, since they are initialised from top to bottom: root_
    // comes from temp_, output_dir_ from root_, and tag_matcher_ from tag_pattern_.
    testing::TempDir temp_{"rewriter"};
    const fs::path root_ = temp_.path();
    const std::string output_dir_ = (root_ / "out").string();
    const TagPattern tag_pattern_;
    const TagMatcher tag_matcher_{tag_pattern_};
};

// One table row. Console and headings default to empty, so a row that leaves them out still claims
// something when they are compared: that nothing was printed and no heading was recorded.
struct Case {
    const char* name;
    std::vector<MdEvent> events;
    std::string html;
    std::string console = {};
    std::vector<TocEntry> headings = {};
};

// Headings show the rewriter's buffering. Text inside a heading is held back until the close,
// while other events go straight out, which is why emphasis tags and code spans land in front of
// the heading. The id is the gathered text with spaces turned into hyphens, so "Sort " gives
// "Sort-". The entry in the list of headings also waits for the close, so a hide marker inside a
// heading leaves neither HTML nor an entry.
TEST_F(EventRewriterTest, RewritesEachConvention) {
    // Shared by two rows that must give the same figure: one has the alt text "Port|400" in a
    // single event, the other has it spread over three with emphasis around the bar. The text is
    // thus joined first and split at the bar when the image closes. Only a split into exactly two
    // pieces yields a size: "a|b|c" gives the alt text "a" and an empty size.
    const std::string port_figure = figure("port.jpg", "Le port", "Port", "400");
    // The fields of a row are name, events, HTML, console and headings, so rows with headings pass
    // an empty console text to reach the last field. The target with the NUL byte is given an
    // explicit length of 9, seven letters plus the NUL and the "x", because a plain literal would
    // end at the NUL and name the existing page "Taverne".
    const std::vector<Case> cases = {
        {"plain events pass unchanged",
         {P, text("Hello "), EM, text("world"), END_EM, END_P},
         "<p>Hello <em>world</em></p>\n"},
        {"hide marker cuts off everything after it",
         {P, text("Avant"), END_P, P, text("{HIDE}"), END_P, heading(2), text("Secret"),
          end_heading(2), P, link(LinkKind::WikiLink, "Nulle part"), text("x"), END_LINK,
          footnote_ref("1"), text("{HIDE}"), END_P},
         "<p>Avant</p>\n<p>"},
        {"a text that merely contains the marker does nothing",
         {P, text("Fin {HIDE}"), END_P, P, text("{HIDE} "), END_P},
         "<p>Fin {HIDE}</p>\n<p>{HIDE} </p>\n"},
        {"the marker inside a heading stops it before its close",
         {heading(1), text("A"), text("{HIDE}"), end_heading(1)},
         ""},
        {"a paragraph of tags becomes empty", {P, text("#pnj #lieu"), END_P}, "<p></p>\n"},
        {"the whole text event holding a tag goes",
         {P, text("Voir la carte #carte"), END_P},
         "<p></p>\n"},
        {"only the text event with the tag goes",
         {P, text("Il rencontre "), EM, text("Bob"), END_EM, text(" #pnj"), END_P},
         "<p>Il rencontre <em>Bob</em></p>\n"},
        {"a tag line vanishes from a code block",
         {CODE, text("#include <stdio.h>\n"), text("int x;\n"), END_CODE},
         "<pre><code>int x;\n</code></pre>\n"},
        {"a number sign that starts no tag stays",
         {P, text("C# et # 2"), END_P},
         "<p>C# et # 2</p>\n"},
        {"a tag in a link text removes that text",
         {P, link(LinkKind::Inline, "bob.html"), text("Bob #pnj"), END_LINK, END_P},
         "<p><a href=\"bob.html\"></a></p>\n"},
        {"heading through the template, attributes dropped",
         {heading(2), text("Le Roi Noir"), end_heading(2), P, text("x"), END_P},
         "<h2 id='Le-Roi-Noir'>Le Roi Noir</h2>\n<p>x</p>\n",
         "",
         {{"h2", "Le Roi Noir"}}},
        {"heading attributes are discarded",
         {open(Element::Heading, HeadingData{3, "ancre", true, CLASSES, ATTRIBUTES}), text("A"),
          end_heading(3)},
         "<h3 id='A'>A</h3>",
         "",
         {{"h3", "A"}}},
        {"a tag in a heading empties its text",
         {heading(2), text("Combat #boss"), end_heading(2)},
         "<h2 id=''></h2>",
         "",
         {{"h2", ""}}},
        {"emphasis tags go before the heading, words into it",
         {heading(2), text("Le "), EM, text("grand"), END_EM, text(" combat"), end_heading(2)},
         "<em></em><h2 id='Le-grand-combat'>Le grand combat</h2>",
         "",
         {{"h2", "Le grand combat"}}},
        {"a code span is written before the heading and missing from its text",
         {heading(1), text("Sort "), code_span("feu"), end_heading(1)},
         "<code>feu</code><h1 id='Sort-'>Sort </h1>",
         "",
         {{"h1", "Sort "}}},
        {"an apostrophe stays unescaped in the id",
         {heading(1), text("L'aube"), end_heading(1), heading(3), text("Nuit"), end_heading(3),
          heading(6), text("Fin"), end_heading(6)},
         "<h1 id='L'aube'>L'aube</h1><h3 id='Nuit'>Nuit</h3><h6 id='Fin'>Fin</h6>",
         "",
         {{"h1", "L'aube"}, {"h3", "Nuit"}, {"h6", "Fin"}}},
        {"wiki link to a page already written",
         {P, link(LinkKind::WikiLink, "Taverne"), text("Taverne"), END_LINK, END_P},
         "<p><a href=\"Taverne.html\" class=\"popover-trigger\" title=\"\">Taverne</a></p>\n"},
        {"the campaign page is linked as index.html, the name the build gives it",
         {P, link(LinkKind::WikiLink, "Une aventure de Vastmoor"), text("Vastmoor"), END_LINK,
          END_P},
         "<p><a href=\"index.html\" class=\"popover-trigger\" title=\"\">Vastmoor</a></p>\n"},
        {"wiki link with display text",
         {P, link(LinkKind::WikiLinkWithDisplay, "Taverne"), text("la taverne"), END_LINK, END_P},
         "<p><a href=\"Taverne.html\" class=\"popover-trigger\" title=\"\">la taverne</a></p>\n"},
        {"a wiki link target reaches its page without leaving the attribute",
         {P, link(LinkKind::WikiLink, "Le \"Château\" <b>"), text("C"), END_LINK, END_P},
         "<p><a href=\"Le %22Château%22 %3Cb%3E.html\" class=\"popover-trigger\" title=\"\">C</a>"
         "</p>\n"},
        {"wiki link to a missing page",
         {P, link(LinkKind::WikiLink, "Forge"), text("Forge"), END_LINK, END_P},
         "<p>Forge</a></p>\n",
         missing("Forge")},
        {"wiki link below the output directory is never found",
         {P, link(LinkKind::WikiLink, "Lieux/Taverne"), text("T"), END_LINK, END_P},
         "<p>T</a></p>\n",
         missing("Lieux/Taverne")},
        {"wiki link cannot probe outside the output directory",
         {P, link(LinkKind::WikiLink, "../secret"), text("s"), END_LINK, END_P},
         "<p>s</a></p>\n",
         missing("../secret")},
        {"a NUL byte in a wiki link target names no page",
         {P, link(LinkKind::WikiLink, std::string_view("Taverne\0x", 9)), text("t"), END_LINK,
          END_P},
         "<p>t</a></p>\n",
         missing("Taverne\uFFFDx")},
        {"a wiki link text with a tag loses that text",
         {P, link(LinkKind::WikiLink, "Taverne"), text("#lieu"), END_LINK, END_P},
         "<p><a href=\"Taverne.html\" class=\"popover-trigger\" title=\"\"></a></p>\n"},
        {"other links are left to the writer",
         {P, link(LinkKind::Inline, "Forge.html", "t"), text("F"), END_LINK, END_P},
         "<p><a href=\"Forge.html\" title=\"t\">F</a></p>\n"},
        {"wiki image with a numeric width",
         {P, image(LinkKind::WikiLinkWithDisplay, "carte.png"), text("300"), END_IMAGE, END_P},
         "<p><img src=carte.png title=carte.png width=300></p>\n"},
        {"wiki image with a word as display text disappears",
         {P, image(LinkKind::WikiLinkWithDisplay, "carte.png"), text("grande"), END_IMAGE, END_P},
         "<p></p>\n"},
        {"wiki image without display text is left to the writer",
         {P, image(LinkKind::WikiLink, "carte.png"), text("carte.png"), END_IMAGE, END_P},
         "<p><img src=\"carte.png\" alt=\"carte.png\" /></p>\n"},
        {"the hide marker wins over a wiki image",
         {P, image(LinkKind::WikiLinkWithDisplay, "carte.png"), text("{HIDE}"), END_IMAGE, END_P},
         "<p>"},
        {"wiki image display text with a tag is still the width",
         {P, image(LinkKind::WikiLinkWithDisplay, "#carte.png"), text("#12"), END_IMAGE, END_P},
         "<p></p>\n"},
        {"titled inline image becomes a figure with its size",
         {P, image(LinkKind::Inline, "port.jpg", "Le port"), text("Port|400"), END_IMAGE, END_P},
         "<p>" + port_figure + "</p>\n"},
        {"figure alt text gathered from several text events, tags included",
         {P, image(LinkKind::Inline, "port.jpg", "Le port"), text("Port"), EM, text("|"), END_EM,
          text("400"), END_IMAGE, END_P},
         "<p><em></em>" + port_figure + "</p>\n"},
        {"figure without a size",
         {image(LinkKind::Inline, "port.jpg", "Le port"), text("Port"), END_IMAGE},
         figure("port.jpg", "Le port", "Port", "")},
        {"figure with two bars keeps the first piece and no size",
         {image(LinkKind::Inline, "port.jpg", "Le port"), text("a|b|c"), END_IMAGE},
         figure("port.jpg", "Le port", "a", "")},
        {"figure alt text holding a tag is kept",
         {image(LinkKind::Inline, "p.jpg", "Le port"), text("#pnj|10"), END_IMAGE},
         figure("p.jpg", "Le port", "#pnj", "10")},
        {"inline image without a title is left to the writer",
         {P, image(LinkKind::Inline, "port.jpg"), text("Port|400"), END_IMAGE, END_P},
         "<p><img src=\"port.jpg\" alt=\"Port|400\" /></p>\n"},
        {"reference image with a title is left to the writer",
         {P, image(LinkKind::Reference, "port.jpg", "Le port"), text("Port"), END_IMAGE, END_P},
         "<p><img src=\"port.jpg\" alt=\"Port\" title=\"Le port\" /></p>\n"},
        {"footnote reference not in the list keeps the writer's form",
         {P, text("Voir"), footnote_ref("1"), END_P},
         "<p>Voir<sup class=\"footnote-reference\"><a href=\"#1\">1</a></sup></p>\n",
         "-------1\n"},
        {"footnote definition leaves only element tags",
         {footnote_definition("1"), P, text("Voir "), EM, text("ceci"), END_EM, END_P, END_FOOTNOTE,
          P, text("Suite"), END_P},
         // The blanked open and close are empty texts: the writer is then not at a line start.
         "\n<p><em></em></p>\n\n<p>Suite</p>\n"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure below, as the line number is the same for all rows.
        SCOPED_TRACE(c.name);
        const Run run = rewrite(c.events);
        EXPECT_EQ(run.html, c.html);
        // The checks do not stop the test, so one failing row still lets the others run.
        EXPECT_EQ(run.console, with_output_dir(c.console, output_dir_));
        EXPECT_EQ(run.headings, c.headings);
    }
}

TEST_F(EventRewriterTest, FootnoteReferenceFoundInTheListBecomesASidenote) {
    // The label "n1" is listed twice with different texts, to pin down that the first entry wins.
    const std::vector<FootnoteEntry> footnotes = {
        {"a", "première"}, {"n1", "Voir ceci"}, {"n1", "doublon"}};
    const Run run = rewrite({P, footnote_ref("n1"), footnote_ref("zz"), END_P}, footnotes);
    // The unlisted "zz" gets the number 1 although it is the second reference. The sidenote for
    // "n1" does not use up one of the writer's numbers.
    EXPECT_EQ(run.html,
              "<p><sup id=\"fnref:n1\"><a href=\"#sn-n1\" class=\"footnote-ref\" "
              "role=\"doc-noteref\">n1</a></sup>\n"
              "<span class=\"sidenote sidenote-fn\" aria-hidden=\"true\" data-sn=\"n1\" "
              "id=\"sn-n1\">Voir ceci</span>\n"
              "<sup class=\"footnote-reference\"><a href=\"#zz\">1</a></sup></p>\n");
    // Each reference prints its label after the dashes, and the footnote's text follows only when
    // the list holds it, so "zz" has no second line.
    EXPECT_EQ(run.console, "-------n1\nVoir ceci\n-------zz\n");
}

// The build's names carry the .html ending and the link targets do not, so "Forge" has to match
// "Forge.html". The target "secret" also has a file of that name one level above the output
// directory, which must not count either.
TEST_F(EventRewriterTest, PagesTheBuildWritesAreFoundBeforeTheyExist) {
    // "Forge" is not on disk yet but the build writes it; "Taverne" lies in the directory;
    // neither holds "Absente"; a written name with a "/" still names no page; a written
    // "Secret" page does not make "secret" one.
    const Run run =
        rewrite(wiki_links({"Forge", "Taverne", "Absente", "Absente", "Lieux/Forge", "secret"}), {},
                {"Forge.html", "Lieux/Forge.html", "Secret.html"});
    EXPECT_EQ(run.html,
              "<p><a href=\"Forge.html\" class=\"popover-trigger\" title=\"\"></a>"
              "<a href=\"Taverne.html\" class=\"popover-trigger\" title=\"\"></a>"
              "</a></a></a></a></p>\n");
    // A target looked up twice warns twice.
    EXPECT_EQ(run.console, with_output_dir(missing("Absente") + missing("Absente") +
                                               missing("Lieux/Forge") + missing("secret"),
                                           output_dir_));
}

TEST_F(EventRewriterTest, ReturnedTextsOutliveTheSourceEvent) {
    // The rewriter's texts must stay valid after the source moves on, until the next pull.
    std::vector<std::string> storage = {"Taverne", "carte.png", "300"};
    std::vector<MdEvent> events = {link(LinkKind::WikiLink, storage[0]),
                                   image(LinkKind::WikiLinkWithDisplay, storage[1]),
                                   text(storage[2])};
    // Copies the events, but texts that they merely refer to remain those in storage.
    VectorSource source(events);
    std::vector<TocEntry> headings;
    const std::vector<FootnoteEntry> footnotes;
    std::ostringstream console;
    const SitePages site_pages = pages();
    EventRewriter rewriter(source, RewriteContext{tag_matcher_, site_pages}, headings, footnotes,
                           console);
    MdEvent event;
    // The events are pulled by hand, without the writer, so that the source strings can be changed
    // between one pull and the next.
    ASSERT_TRUE(rewriter.next(event));
    const std::string_view anchor = event.text;
    // Writes the same number of characters, so the string keeps its buffer and a view into it
    // would now read "XXXXXXX". The check that follows passes only if the anchor's text has
    // storage of its own.
    storage[0].assign(storage[0].size(), 'X');
    EXPECT_EQ(anchor, "<a href=\"Taverne.html\" class=\"popover-trigger\" title=\"\">");
    // From this pull on, the anchor's view may no longer be read, which is why it was checked
    // first. This event opens the wiki image, and the next one, the text "300", is where the image
    // tag comes out.
    ASSERT_TRUE(rewriter.next(event));
    ASSERT_TRUE(rewriter.next(event));
    storage[1].assign(storage[1].size(), 'X');
    storage[2].assign(storage[2].size(), 'X');
    EXPECT_EQ(event.kind, EventKind::RawHtml);
    EXPECT_EQ(event.text, "<img src=carte.png title=carte.png width=300>");
    // The list stops before the image closes. Three events went in and three came out, so the
    // fourth pull reports the end.
    EXPECT_FALSE(rewriter.next(event));
}

// Checks that the event sequences a real parse produces trigger the same rules as the hand-built
// lists, with several conventions following one another in a single document.
TEST_F(EventRewriterTest, RewritesANoteReadByTheParser) {
    // The marker stands in a paragraph of its own so that its text event is exactly "{HIDE}".
    // Behind it come a link to a missing page, a footnote reference and a heading, each of which
    // would show up in the console or the headings if hiding failed to cover it.
    const std::string note =
        "Voir [[Taverne]] et [[Forge|la forge]] ![[carte.png|300]] ![[x.png|grande]]\n"
        "\n"
        "![Port|400](port.jpg \"Le *port*\")\n"
        "\n"
        "Il rencontre *Bob* #pnj\n"
        "\n"
        "## Le *grand* combat {#x .y}\n"
        "\n"
        "```\n"
        "#include <x>\n"
        "int y;\n"
        "```\n"
        "\n"
        "Note[^1].\n"
        "\n"
        "[^1]: Voir *ceci*\n"
        "\n"
        "# L'aube\n"
        "\n"
        "{HIDE}\n"
        "\n"
        "secret [[Nulle part]][^2]\n"
        "\n"
        "## Cachée\n";
    std::vector<TocEntry> headings;
    const std::vector<FootnoteEntry> footnotes;
    std::ostringstream console;
    std::string html;
    {
        // The parser, the pages and the rewriter live only in this block. The HTML, headings and
        // console are declared outside because they are read after it.
        MarkdownParser events = parse_markdown(note, MARKDOWN_OPTIONS);
        const SitePages site_pages = pages();
        EventRewriter rewriter(events, RewriteContext{tag_matcher_, site_pages}, headings,
                               footnotes, console);
        write_html(rewriter, html);
    }
    // The HTML ends with an open paragraph, since the marker is the text inside it and the closing
    // event behind it is already hidden.
    EXPECT_EQ(html,
              "<p>Voir <a href=\"Taverne.html\" class=\"popover-trigger\" title=\"\">Taverne</a>"
              " et la forge</a> <img src=carte.png title=carte.png width=300> </p>\n"
              "<p><figure>\n"
              "        <img src=\"port.jpg\" alt=\"Port\" width=\"400\">\n"
              "        <figcaption><p>Le <em>port</em></p>\n</figcaption>\n"
              "</figure>\n"
              "</p>\n"
              "<p>Il rencontre <em>Bob</em></p>\n"
              "<em></em><h2 id='Le-grand-combat'>Le grand combat</h2>\n"
              "<pre><code>int y;\n</code></pre>\n"
              "<p>Note<sup class=\"footnote-reference\"><a href=\"#1\">1</a></sup>.</p>\n"
              "\n<p><em></em></p>\n"
              // Smart punctuation has curled the apostrophe before the heading saw it.
              "<h1 id='L’aube'>L’aube</h1>\n"
              "<p>");
    // The footnote list is empty, so the first reference prints its label alone. The missing page
    // and the second reference behind the marker print nothing.
    EXPECT_EQ(console.str(), with_output_dir(missing("Forge"), output_dir_) + "-------1\n");
    // The entries follow the order of the document, not the heading level, so the h2 comes first.
    EXPECT_EQ(headings, (std::vector<TocEntry>{{"h2", "Le grand combat"}, {"h1", "L’aube"}}));
}

TEST(WikiImageHtml, WidthOnlyForA32BitDecimalInteger) {
    // The rows around 2147483647 and -2147483648 sit on both sides of the 32-bit limits. The value
    // decides and not the number of digits, so "0002147483647" passes with 13 digits while
    // "2147483648" fails with 10. The last row holds full-width digits, which do not count as
    // decimal digits here.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"300", true},
        {"+300", true},
        {"-5", true},
        {"007", true},
        {"0", true},
        {"2147483647", true},
        {"-2147483648", true},
        {"0002147483647", true},
        {"2147483648", false},
        {"-2147483649", false},
        {"99999999999", false},
        {"", false},
        {"+", false},
        {"-", false},
        {"++1", false},
        {" 300", false},
        {"300 ", false},
        {"300px", false},
        {"3 00", false},
        {"1e3", false},
        {"\uFF11\uFF12", false},
    };
    for (const auto& [display, sized] : cases) {
        // The width repeats the display text as typed and not the parsed number, so "007" gives
        // width=007 and "+300" gives width=+300. A text that does not qualify gives an empty
        // string, not an image without a width.
        const std::string expected =
            sized ? "<img src=carte.png title=carte.png width=" + display + ">" : "";
        EXPECT_EQ(wiki_image_html("carte.png", display), expected) << display;
    }
}

// A target is a name: whatever it holds, the image's bare attributes end where they should,
// and its source names the picture of that very name.
TEST(WikiImageHtml, TargetCannotEndTheBareAttributes) {
    // The same name is encoded in two ways. In the source it is percent-encoded, so a space
    // becomes %20 and "#" becomes %23. In the title it uses character references, so the space
    // becomes &#32; while "#" stays. A space has to go in both, because it would end an attribute
    // without quotes. Accented letters stay as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"carte du monde.png",
         "<img src=carte%20du%20monde.png title=carte&#32;du&#32;monde.png "
         "width=300>"},
        {"x onerror=alert(1).png",
         "<img src=x%20onerror%3Dalert(1).png "
         "title=x&#32;onerror&#61;alert(1).png width=300>"},
        {"a>b\"c'd`e.png",
         "<img src=a%3Eb%22c%27d%60e.png title=a&gt;b&quot;c&#39;d&#96;e.png "
         "width=300>"},
        {"Port#2 50% Quoi?.png",
         "<img src=Port%232%2050%25%20Quoi%3F.png "
         "title=Port#2&#32;50%&#32;Quoi?.png width=300>"},
        {"a&b.png", "<img src=a&b.png title=a&amp;b.png width=300>"},
        {"tab\there.png", "<img src=tab%09here.png title=tab&#9;here.png width=300>"},
        {"carte-été.png", "<img src=carte-été.png title=carte-été.png width=300>"},
    };
    for (const auto& [target, expected] : cases)
        EXPECT_EQ(wiki_image_html(target, "300"), expected) << target;
}

// Names that HTML or URLs give a meaning to: each link reaches the page of that name, and
// nothing of the name leaves its attribute; a target that reaches no page is named on the
// console without its control characters.
TEST_F(EventRewriterTest, HostileTargetsStayNamesOnThePageAndOnTheConsole) {
    // These pages must exist, or the links would fall into the missing-page branch and their
    // encoded addresses would not be tested.
    for (const char* page :
         {"a\" onmouseover=\"alert(1).html", "Port#2.html", "50%.html", "Quoi?.html", "a&b.html"})
        touch(output_dir_ + "/" + page);
    // Takes the address already percent-encoded and the link text as the event carries it.
    auto popover = [](const std::string& href, const std::string& text) {
        return "<p>" + testing::popover_link(href, text) + "</p>\n";
    };
    // The encoding depends on what a target is. Wiki targets are names, so "#", "%" and "?" are
    // encoded. An inline image's target is already an address, so only the quote becomes %22 and
    // an existing %20 is not encoded again. The expected alt text and size are passed to the
    // figure with their quotes escaped, so the rewriter must escape them before it hands them
    // over. On the console, the C1 control takes two bytes in UTF-8 but gives one replacement
    // character.
    const std::vector<Case> cases = {
        {"quotes in the target",
         {P, link(LinkKind::WikiLink, "a\" onmouseover=\"alert(1)"), text("a\" x"), END_LINK,
          END_P},
         popover("a%22 onmouseover=%22alert(1).html", "a\" x")},
        {"a number sign",
         {P, link(LinkKind::WikiLink, "Port#2"), text("P"), END_LINK, END_P},
         popover("Port%232.html", "P")},
        {"a percent sign",
         {P, link(LinkKind::WikiLink, "50%"), text("5"), END_LINK, END_P},
         popover("50%25.html", "5")},
        {"a question mark",
         {P, link(LinkKind::WikiLink, "Quoi?"), text("Q"), END_LINK, END_P},
         popover("Quoi%3F.html", "Q")},
        {"an ampersand is harmless in an address",
         {P, link(LinkKind::WikiLink, "a&b"), text("ab"), END_LINK, END_P},
         popover("a&b.html", "ab")},
        {"an escape sequence reaches no page and not the terminal",
         {P, link(LinkKind::WikiLink, "x\x1b[2J"), text("x"), END_LINK, END_P},
         "<p>x</a></p>\n",
         missing("x\uFFFD[2J")},
        {"a C1 control and DEL",
         {P, link(LinkKind::WikiLink, "y\u009b2J\x7f"), text("y"), END_LINK, END_P},
         "<p>y</a></p>\n",
         missing("y\uFFFD2J\uFFFD")},
        {"an inline image with a title keeps its address as written, quotes encoded",
         {P, image(LinkKind::Inline, "https://e.org/a b.png?w=1#c%20d\"x", "t"), text("A"),
          END_IMAGE, END_P},
         "<p>" + figure("https://e.org/a b.png?w=1#c%20d%22x", "t", "A", "") + "</p>\n"},
        {"a figure's alt text and size stay in their attributes",
         {P, image(LinkKind::Inline, "p.jpg", "t"), text("a\" onload=\"x|1\" y"), END_IMAGE, END_P},
         "<p>" + figure("p.jpg", "t", "a&quot; onload=&quot;x", "1&quot; y") + "</p>\n"},
        {"a wiki image the writer writes gets the address of its picture's name",
         {P, image(LinkKind::WikiLink, "Port#2 50% \"Quoi?\" été.png"), text("le port"), END_IMAGE,
          END_P},
         "<p><img src=\"Port%232%2050%25%20%22Quoi%3F%22%20%C3%A9t%C3%A9.png\" "
         "alt=\"le port\" /></p>\n"},
        {"a footnote label on the console",
         {P, text("v"), footnote_ref("\x1b]0;t\x07"), END_P},
         "<p>v<sup class=\"footnote-reference\"><a href=\"#\x1b]0;t\x07\">1</a></sup></p>\n",
         "-------\uFFFD]0;t\uFFFD\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Run run = rewrite(c.events);
        EXPECT_EQ(run.html, c.html);
        // Headings are not compared here, as none of these rows contains one.
        EXPECT_EQ(run.console, with_output_dir(c.console, output_dir_));
    }
}

}  // namespace
}  // namespace skelda
