// Links between notes kept in Obsidian: Markdown in, HTML out, through the parser under the
// obsidian style's options and the rewriter over a small vault's note index.
#include "parse/note_links.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "markdown/html_writer.hpp"
#include "markdown/parser.hpp"
#include "parse/event_rewriter.hpp"
#include "support/console_lines.hpp"
#include "support/site_html.hpp"

namespace skelda {
namespace {

using testing::missing_page;
using testing::popover_link;

const std::string ROOT = "/v/";

VaultNote note(const std::string& relative, const std::string& page,
               std::vector<std::string> aliases = {}) {
    return VaultNote{ROOT + relative, page, std::move(aliases)};
}

class NoteLinksTest : public ::testing::Test {
  protected:
    // The body of the note at `from` (below the root) whose text is `markdown`, and the
    // console lines of its rendering.
    // `page`: the note whose page shows it (empty: that note), when it is embedded.
    std::pair<std::string, std::string> render(std::string_view markdown,
                                               const std::string& from = "Lieux/Brume.md",
                                               const std::string& page = "") const {
        std::ostringstream console;
        MarkdownParser events = parse_markdown(markdown, markdown_options(NotesStyle::Obsidian));
        std::vector<TocEntry> headings;
        const std::vector<FootnoteEntry> footnotes;
        const std::string from_path = ROOT + from;
        const std::string page_path = page.empty() ? std::string() : ROOT + page;
        EventRewriter rewriter(
            events,
            RewriteContext{matcher_, pages_, nullptr, &index_, from_path, page_path, &attachments_},
            headings, footnotes, console);
        std::string html;
        write_html(rewriter, html);
        return {html, console.str()};
    }

    const TagPattern pattern_{NotesStyle::Obsidian};
    const TagMatcher matcher_{pattern_};
    // Pages of the build that no published note is: the tag index, and a page whose note
    // the index does not hold.
    const SitePages pages_{"/out", std::vector<std::string>{},
                           std::vector<std::string>{"tags.html", "Ancienne.html"}};
    // The attachments copied next to the pages.
    const AttachmentNames attachments_{{"Carte.png", "regles.pdf", "Grom portrait.png"}};
    const NoteIndex index_{ROOT,
                           {
                               note("Une aventure de Vastmoor.md", "Une aventure de Vastmoor.html"),
                               note("Lieux/Brume.md", "Brume.html"),
                               note("Lieux/Port Brume.md", "Port Brume.html", {"Le port"}),
                               note("Faerûn/places.md", "places.html"),
                               note("Lieux/places.md", "places.html"),
                               note("PNJ/Grom.md", "Grom.html"),
                           }};
};

std::string paragraph(const std::string& html) {
    return "<p>" + html + "</p>\n";
}

struct LinkCase {
    const char* markdown;
    std::string html;
};

TEST_F(NoteLinksTest, WikiLinksReachNotesHeadingsAndBlocks) {
    const LinkCase cases[] = {
        {"[[Grom]]", paragraph(popover_link("Grom.html", "Grom"))},
        {"[[grom]]", paragraph(popover_link("Grom.html", "grom"))},
        {"[[PNJ/Grom]]", paragraph(popover_link("Grom.html", "PNJ/Grom"))},
        {"[[Le port]]", paragraph(popover_link("Port Brume.html", "Le port"))},
        {"[[Une aventure de Vastmoor]]",
         paragraph(popover_link("index.html", "Une aventure de Vastmoor"))},
        // Two notes of one name: the one in the linking note's folder, each on its page.
        {"[[places]]", paragraph(popover_link("places (Lieux).html", "places"))},
        {"[[Faerûn/places]]", paragraph(popover_link("places.html", "Faerûn/places"))},
        // Headings and blocks: the anchor the page writes, the text "Note > Heading".
        {"[[Grom#Son passé]]",
         paragraph(popover_link("Grom.html#Son-passé", "Grom &gt; Son passé"))},
        {"[[Grom#Son passé|le passé]]", paragraph(popover_link("Grom.html#Son-passé", "le passé"))},
        // The anchor of the heading as the page reads it: smart punctuation curls its
        // apostrophe ("## Ce qu'il sait" has the id "Ce-qu’il-sait").
        {"[[Grom#Ce qu'il sait|x]] [[#L'aube -- enfin|y]]",
         paragraph(popover_link("Grom.html#Ce-qu’il-sait", "x") + " " +
                   popover_link("#L’aube-–-enfin", "y"))},
        {"[[Grom#^serment]]", paragraph(popover_link("Grom.html#^serment", "Grom &gt; serment"))},
        {"[[Grom#Passé#Enfance]]",
         paragraph(popover_link("Grom.html#Enfance", "Grom &gt; Passé &gt; Enfance"))},
        {"[[Port Brume#Les quais|*quais*]]",
         paragraph(popover_link("Port Brume.html#Les-quais", "<em>quais</em>"))},
        // Within the linking note: the anchor alone.
        {"[[#Les quais]]", paragraph(popover_link("#Les-quais", "Les quais"))},
        {"[[Brume#^id]]", paragraph(popover_link("#^id", "Brume &gt; id"))},
        {"[[Brume]]", paragraph(popover_link("Brume.html", "Brume"))},
        {"[[#^id]]", paragraph(popover_link("#^id", "id"))},
        // No note of that name: the pages of the build, then the warning.
        {"[[tags]]", paragraph(popover_link("tags.html", "tags"))},
        {"[[Ancienne]]", paragraph(popover_link("Ancienne.html", "Ancienne"))},
        // No note of that name: its text, with neither the open nor the close of a link.
        {"[[Inconnue#Titre]]", paragraph("Inconnue#Titre")},
        {"[[Inconnue|*son* nom]] suite", paragraph("<em>son</em> nom suite")},
        // Blanks around the name, as tables often hold them.
        {"[[Grom ]]", paragraph(popover_link("Grom.html", "Grom "))},
        {"[[Grom | le chef]]", paragraph(popover_link("Grom.html", " le chef"))},
        {"| a |\n|---|\n| [[Grom \\| le chef]] |",
         "<table><thead><tr><th>a</th></tr></thead><tbody>\n<tr><td>" +
             popover_link("Grom.html", " le chef") + "</td></tr>\n</tbody></table>\n"},
        // An attachment: the copied file, as its embed links it.
        {"[[regles.pdf|les règles]]", paragraph("<a href=\"regles.pdf\">les règles</a>")},
        {"[[Docs/Carte du port.png#x]]",
         paragraph("<a href=\"Carte du port.png#x\">Docs/Carte du port.png#x</a>")},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(render(c.markdown).first, c.html) << c.markdown;
    // In a heading, the shown text is the heading's, as a link's text is there, and the
    // link's tags, which would stand empty before it, are left out; so are emphasis's.
    EXPECT_EQ(render("## Voir [[Grom#Passé]]").first,
              "<h2 id='Voir-Grom->-Passé'>Voir Grom > Passé</h2>");
    EXPECT_EQ(render("## [[Grom]], ==le== *forgeron* [x](Grom.md)\n\ntexte").first,
              "<h2 id='Grom,-le-forgeron-x'>Grom, le forgeron x</h2>\n<p>texte</p>\n");
    EXPECT_EQ(render("[[Inconnue#Titre]]").second, missing_page("/out/Inconnue#Titre") + "\n");
    EXPECT_EQ(render("[[Grom#Titre]] [[#x]]").second, "");
}

TEST_F(NoteLinksTest, LinksOfAnEmbeddedNoteLeadFromThePageThatShowsIt) {
    // Grom's text embedded in the page of Brume: its own headings are on Grom's page, and
    // Brume's on the page itself.
    EXPECT_EQ(
        render("[[#Passé]] [[Brume#Quais]] [[places]]", "PNJ/Grom.md", "Lieux/Brume.md").first,
        paragraph(popover_link("Grom.html#Passé", "Passé") + " " +
                  popover_link("#Quais", "Brume &gt; Quais") + " " +
                  popover_link("places.html", "places")));
}

TEST_F(NoteLinksTest, MarkdownLinksToNoteFilesReachTheirPages) {
    const LinkCase cases[] = {
        {"[le port](Port%20Brume.md)", paragraph(popover_link("Port Brume.html", "le port"))},
        {"[quais](Port%20Brume.md#Les%20quais)",
         paragraph(popover_link("Port Brume.html#Les-quais", "quais"))},
        {"[quais](<Port Brume.md#Les quais>)",
         paragraph(popover_link("Port Brume.html#Les-quais", "quais"))},
        {"[Grom](../PNJ/Grom.md)", paragraph(popover_link("Grom.html", "Grom"))},
        {"[Grom](PNJ/Grom.md)", paragraph(popover_link("Grom.html", "Grom"))},
        {"[places](../Faerûn/places.md)", paragraph(popover_link("places.html", "places"))},
        {"[places](places.md)", paragraph(popover_link("places (Lieux).html", "places"))},
        {"[ici](Brume.md#^id)", paragraph(popover_link("#^id", "ici"))},
        {"[x](Grom.md \"Le chef\")",
         paragraph("<a href=\"Grom.html\" class=\"popover-trigger\" title=\"Le chef\">x</a>")},
        {"[x][g]\n\n[g]: PNJ/Grom.md\n", paragraph(popover_link("Grom.html", "x"))},
        // Other addresses stay as the note writes them.
        {"[x](https://example.org/Grom.md)",
         paragraph("<a href=\"https://example.org/Grom.md\">x</a>")},
        {"[x](carte.pdf)", paragraph("<a href=\"carte.pdf\">x</a>")},
        {"[x](#Titre)", paragraph("<a href=\"#Titre\">x</a>")},
        {"<https://example.org/a.md>",
         paragraph("<a href=\"https://example.org/a.md\">https://example.org/a.md</a>")},
        // A note named without ".md", as Obsidian finds it; nothing there: left as written.
        {"[la tour](Port%20Brume)", paragraph(popover_link("Port Brume.html", "la tour"))},
        {"[x](../PNJ/Grom#Son%20passé)", paragraph(popover_link("Grom.html#Son-passé", "x"))},
        {"[x](Inconnue)", paragraph("<a href=\"Inconnue\">x</a>")},
        // Attachments by their path are copied flat: their file name, and what follows it.
        {"![carte](../Assets/carte%20x.png)",
         paragraph("<img src=\"carte%20x.png\" alt=\"carte\" />")},
        {"![](<images/carte x.png>)", paragraph("<img src=\"carte%20x.png\" alt=\"\" />")},
        {"[doc](../R%C3%A8gles/regles.pdf#page=2)",
         paragraph("<a href=\"regles.pdf#page=2\">doc</a>")},
        {"![x](https://example.org/a/carte.png)",
         paragraph("<img src=\"https://example.org/a/carte.png\" alt=\"x\" />")},
        {"[x](Docs/plan.canvas)", paragraph("<a href=\"Docs/plan.canvas\">x</a>")},
        // A note file that no published note is.
        {"[x](Secret.md)", paragraph("x")},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(render(c.markdown).first, c.html) << c.markdown;
    EXPECT_EQ(render("[x](Secret%20MJ.md#a)").second, missing_page("/out/Secret MJ.md#a") + "\n");
    EXPECT_EQ(render("[x](Inconnue) [[regles.pdf]] ![](a/b.png)").second, "");
}

TEST_F(NoteLinksTest, NoteFilesBetweenAngleBracketsAndAttachmentsInHtmlReachTheirPages) {
    // A name with a blank between angle brackets reads as HTML: inline, or a block alone on
    // its line.
    const LinkCase cases[] = {
        {"Voir <Port Brume.md>.",
         paragraph("Voir " + popover_link("Port Brume.html", "Port Brume.md") + ".")},
        {"<Port Brume.md>\n", paragraph(popover_link("Port Brume.html", "Port Brume.md"))},
        {"Voir <Secret MJ.md>", paragraph("Voir &lt;Secret MJ.md&gt;")},
        // Other HTML stays.
        {"<span title=\"a.md\">x</span>", paragraph("<span title=\"a.md\">x</span>")},
        {"a <b c.md='x'>", paragraph("a <b c.md='x'>")},
        {"`<Port Brume.md>`", paragraph("<code>&lt;Port Brume.md&gt;</code>")},
        // An attachment the HTML names by a path is copied flat, as a Markdown picture.
        {"<img src=\"Assets/carte x.png\" width=\"200\">\n",
         "<img src=\"carte x.png\" width=\"200\">\n"},
        {"Voir <a href='../R%C3%A8gles/regles.pdf#page=2'>les règles</a>.",
         paragraph("Voir <a href='regles.pdf#page=2'>les règles</a>.")},
        {"<img src=\"https://example.org/a/carte.png\"> <span data-src=\"a/b.png\">x</span>",
         paragraph("<img src=\"https://example.org/a/carte.png\"> <span "
                   "data-src=\"a/b.png\">x</span>")},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(render(c.markdown).first, c.html) << c.markdown;
    EXPECT_EQ(render("Voir <Secret MJ.md>").second, missing_page("/out/Secret MJ.md") + "\n");
}

TEST_F(NoteLinksTest, AttachmentsAreFoundInAnyCase) {
    // As Obsidian finds them: the copy's name, whatever the case the note writes.
    const LinkCase cases[] = {
        {"![[carte.PNG|100]]",
         paragraph("<img src=\"Carte.png\" alt=\"Carte.png\" width=\"100\">")},
        {"![[Cartes/CARTE.png]]", paragraph("<img src=\"Carte.png\" alt=\"Carte.png\">")},
        {"![[grom PORTRAIT.png|Grom]]", paragraph("<img src=\"Grom portrait.png\" alt=\"Grom\">")},
        {"![[REGLES.pdf#page=2]]", paragraph("<a href=\"regles.pdf#page=2\">regles.pdf</a>")},
        {"[[Regles.PDF|les règles]]", paragraph("<a href=\"regles.pdf\">les règles</a>")},
        {"![](carte.png) ![](../img/CARTE.PNG)",
         paragraph("<img src=\"Carte.png\" alt=\"\" /> <img src=\"Carte.png\" alt=\"\" />")},
        {"<img src=\"carte.png\" width=\"50\">\n", "<img src=\"Carte.png\" width=\"50\">\n"},
        // No copy of that name in any case: as written.
        {"![[plan.png]] ![](img/plan.png)",
         paragraph("<img src=\"plan.png\" alt=\"plan.png\"> <img src=\"plan.png\" alt=\"\" />")},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(render(c.markdown).first, c.html) << c.markdown;
}

TEST(NoteFileTarget, NamesOnlyRelativeNoteFiles) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"places/port.md", "places/port.md"},
        {"Port%20Brume.md#Les%20quais", "Port Brume.md#Les quais"},
        {"%C3%A9t%C3%A9.md", "été.md"},
        {"a%2.md", "a%2.md"},
        {"../a.md#", "../a.md#"},
        {"/a.md", "/a.md"},
        {"a.md?x=1", std::nullopt},
        {"a.MD", std::nullopt},
        {".md", std::nullopt},
        {"a.html", std::nullopt},
        {"#a.md", std::nullopt},
        {"https://x.org/a.md", std::nullopt},
        {"file:a.md", std::nullopt},
        {"//x.org/a.md", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [target, expected] : cases)
        EXPECT_EQ(note_file_target(target), expected) << target;
}

}  // namespace
}  // namespace skelda
