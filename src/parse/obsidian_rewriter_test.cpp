// The page body of notes kept in Obsidian: Markdown in, the rewritten HTML out, through the
// parser under the obsidian style's options and the rewriter over the obsidian tag pattern.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "markdown/html_writer.hpp"
#include "markdown/parser.hpp"
#include "parse/embeds.hpp"
#include "parse/event_rewriter.hpp"
#include "parse/inline_tags.hpp"

namespace skelda {
namespace {

struct Rendered {
    std::string html;
    std::string console;
    std::vector<TocEntry> headings;
};

class ObsidianRewriterTest : public ::testing::Test {
  protected:
    Rendered render(std::string_view markdown, const NoteEmbeds* note_embeds = nullptr) const {
        Rendered rendered;
        std::ostringstream console;
        MarkdownParser events = parse_markdown(markdown, markdown_options(NotesStyle::Obsidian));
        const std::vector<FootnoteEntry> footnotes;
        EventRewriter rewriter(events, RewriteContext{matcher_, pages_, note_embeds},
                               rendered.headings, footnotes, console);
        write_html(rewriter, rendered.html);
        rendered.console = console.str();
        return rendered;
    }

    const TagPattern pattern_{NotesStyle::Obsidian};
    const TagMatcher matcher_{pattern_};
    // No page lies in the (absent) output directory; the build writes "Taverne.html".
    const SitePages pages_{"/nonexistent-out", std::vector<std::string>{},
                           std::vector<std::string>{"Taverne.html"}};
};

struct Case {
    std::string_view markdown;
    std::string html;
};

// The tag link as the page writes it in place.
std::string chip(std::string_view tag) {
    return inline_tag_link(tag);
}

TEST(InlineTagLink, IsTheHeaderTagLinkWithoutIdOrLineBreak) {
    // The hue of "#MJ" is 96, that of "#Lieu" 104.
    EXPECT_EQ(inline_tag_link("#MJ"),
              "<a href=\"tags.html##MJ\" class=\"tag\" style=\"--tag-hue: 96\">#MJ</a>");
    EXPECT_EQ(inline_tag_link("#Lieu"),
              "<a href=\"tags.html##Lieu\" class=\"tag\" style=\"--tag-hue: 104\">#Lieu</a>");
}

TEST_F(ObsidianRewriterTest, TagsStayInPlaceAsTagLinks) {
    const std::vector<Case> cases = {
        {"Il rencontre Bob #pnj\n", "<p>Il rencontre Bob " + chip("#pnj") + "</p>\n"},
        {"#pnj #lieu/ville\n", "<p>" + chip("#pnj") + " " + chip("#lieu/ville") + "</p>\n"},
        {"Voir *Bob* #pnj & co\n", "<p>Voir <em>Bob</em> " + chip("#pnj") + " &amp; co</p>\n"},
        // Not tags: a fragment, numbers only, a word before the sign.
        {"https://x.org/wind-walk#c15 et page#c15, #123\n",
         "<p>https://x.org/wind-walk#c15 et page#c15, #123</p>\n"},
        // A heading keeps its words, the tag among them.
        {"## Combat #boss\n", "<h2 id='Combat-#boss'>Combat #boss</h2>"},
        // Code, the front matter and link texts are left as they are.
        {"---\ntags: \"#pnj #nain\"\n---\ntexte #x\n", "<p>texte " + chip("#x") + "</p>\n"},
        {"```\n#include <x>\n```\n", "<pre><code>#include &lt;x&gt;\n</code></pre>\n"},
        {"`#code` [#lien](x.html)\n", "<p><code>#code</code> <a href=\"x.html\">#lien</a></p>\n"},
        {"[[Taverne|#bar]]\n",
         "<p><a href=\"Taverne.html\" class=\"popover-trigger\" title=\"\">#bar</a></p>\n"},
        {"- [ ] #todo faire\n", "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\n" +
                                    chip("#todo") + " faire</li>\n</ul>\n"},
        {"| #a |\n|---|\n| x #b |\n", "<table><thead><tr><th>" + chip("#a") +
                                          "</th></tr></thead><tbody>\n<tr><td>x " + chip("#b") +
                                          "</td></tr>\n</tbody></table>\n"},
    };
    for (const Case& c : cases) {
        const Rendered rendered = render(c.markdown);
        EXPECT_EQ(rendered.html, c.html) << c.markdown;
        EXPECT_EQ(rendered.console, "") << c.markdown;
    }
}

TEST_F(ObsidianRewriterTest, HeadingsKeepTheirTagsInTheTableOfContents) {
    const Rendered rendered = render("# Le port #lieu\n\ntexte\n");
    EXPECT_EQ(rendered.headings, (std::vector<TocEntry>{{"h1", "Le port #lieu"}}));
}

TEST_F(ObsidianRewriterTest, QueriesAreLeftOut) {
    const std::vector<Case> cases = {
        {"avant\n\n```dataview\nLIST FROM #pnj\n```\n\naprès\n", "<p>avant</p>\n<p>après</p>\n"},
        {"```dataviewjs\ndv.list()\n```\n~~~query\ntag:#x\n~~~\n```tasks\nnot done\n```\n", ""},
        {"> ```dataview\n> TABLE\n> ```\n", "<blockquote>\n</blockquote>\n"},
        // Other fenced blocks stay, a language merely starting with the name too.
        {"```dataviews\nx\n```\n", "<pre><code class=\"language-dataviews\">x\n</code></pre>\n"},
        {"    dataview\n", "<pre><code>dataview\n</code></pre>\n"},
        // A query left out takes one of the blanks around it with it.
        {"Il a `= this.age` ans et `$= dv.x` pièces, `=x` et `a = b`.\n",
         "<p>Il a ans et pièces, <code>=x</code> et <code>a = b</code>.</p>\n"},
        {"`= this.age` ans, `= a` `= b` c, d `= e`.\n", "<p>ans, c, d .</p>\n"},
        {"a `= x`\n`= y` b *c* `= z` d *`= e` f*\n", "<p>a \nb <em>c</em> d <em>f</em></p>\n"},
        {"- `= x` ans\n\n> a `= x`  b\n",
         "<ul>\n<li>ans</li>\n</ul>\n<blockquote>\n<p>a  b</p>\n</blockquote>\n"},
        {"a `= x`", "<p>a </p>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(c.markdown).html, c.html) << c.markdown;
}

TEST_F(ObsidianRewriterTest, EmbedsShowPicturesAndLinkFiles) {
    const std::vector<Case> cases = {
        {"![[carte.png]]\n", "<p><img src=\"carte.png\" alt=\"carte.png\"></p>\n"},
        {"![[carte.png|300]]\n",
         "<p><img src=\"carte.png\" alt=\"carte.png\" width=\"300\"></p>\n"},
        {"![[carte.png|300x200]]\n",
         "<p><img src=\"carte.png\" alt=\"carte.png\" width=\"300\" height=\"200\"></p>\n"},
        // The display text is the alt, its Markdown read as text; it is never dropped.
        {"![[Grom.JPG|Grom à sa *forge* & \"fils\"]]\n",
         "<p><img src=\"Grom.JPG\" alt=\"Grom à sa forge &amp; “fils”\"></p>\n"},
        // Words before a size, as themes read them: the size, and the words as the alt.
        {"![[carte.png|right|300]] ![[carte.png|cover hsmall | 300x200]]\n",
         "<p><img src=\"carte.png\" alt=\"right\" width=\"300\"> <img src=\"carte.png\" "
         "alt=\"cover hsmall\" width=\"300\" height=\"200\"></p>\n"},
        {"![[carte.png|300|right]]\n", "<p><img src=\"carte.png\" alt=\"300|right\"></p>\n"},
        {"![[carte.png|300x]] ![[carte.png|x200]]\n",
         "<p><img src=\"carte.png\" alt=\"300x\"> <img src=\"carte.png\" alt=\"x200\"></p>\n"},
        // Pictures are copied flat: a folder in the target is not in the source.
        {"![[images/cartes/Port Brume.webp]]\n",
         "<p><img src=\"Port Brume.webp\" alt=\"Port Brume.webp\"></p>\n"},
        {"![[a\"b.png#c]]\n", "<p><img src=\"a%22b.png\" alt=\"a&quot;b.png\"></p>\n"},
        {"![[regles.pdf]] et ![[regles.pdf#page=3|les règles]]\n",
         "<p><a href=\"regles.pdf\">regles.pdf</a> et "
         "<a href=\"regles.pdf#page=3\">les règles</a></p>\n"},
        {"![[sons/cri.mp3]]\n", "<p><a href=\"cri.mp3\">cri.mp3</a></p>\n"},
        // No tag is read in an embed's text.
        {"![[carte.png|#lieu]]\n", "<p><img src=\"carte.png\" alt=\"#lieu\"></p>\n"},
        // Without notes to embed, a note embed gives nothing.
        {"a ![[Taverne]] b\n", "<p>a  b</p>\n"},
    };
    for (const Case& c : cases) {
        const Rendered rendered = render(c.markdown);
        EXPECT_EQ(rendered.html, c.html) << c.markdown;
        EXPECT_EQ(rendered.console, "") << c.markdown;
    }
}

TEST_F(ObsidianRewriterTest, TheHideMarkerInAnEmbedHidesTheRest) {
    EXPECT_EQ(render("a ![[carte.png|{HIDE}]] secret\n\nsecret\n").html, "<p>a ");
}

// Records the embeds asked for and answers each with a marker.
class RecordingEmbeds final : public NoteEmbeds {
  public:
    std::string embed_html(std::string_view target, std::ostream& console) const override {
        asked.emplace_back(target);
        console << "asked " << target << "\n";
        return "<blockquote class=\"embed\">" + std::string(target) + "</blockquote>";
    }
    bool names_a_note(std::string_view target) const override { return target == "Acte 1.2"; }
    mutable std::vector<std::string> asked;
};

TEST_F(ObsidianRewriterTest, NoteEmbedsAreAskedOfTheNotesToEmbed) {
    const RecordingEmbeds embeds;
    const Rendered rendered =
        render("![[Taverne]]\n\n![[Lieux/Port.md#Les quais|ignoré]] ![[carte.png]]\n", &embeds);
    // An embedded note is a block: no paragraph holds it (see NoteEmbedsStandOutsideParagraphs).
    EXPECT_EQ(rendered.html,
              "<blockquote class=\"embed\">Taverne</blockquote>\n"
              "<blockquote class=\"embed\">Lieux/Port.md#Les quais</blockquote>\n"
              "<p><img src=\"carte.png\" alt=\"carte.png\"></p>\n");
    // A name with a dot in it names a note when there is one, a file otherwise.
    EXPECT_EQ(render("![[Acte 1.2]] ![[Acte 1.3]]\n", &embeds).html,
              "<blockquote class=\"embed\">Acte 1.2</blockquote>\n"
              "<p><a href=\"Acte 1.3\">Acte 1.3</a></p>\n");
    // Inside an inline element or outside a paragraph it stays where it is.
    EXPECT_EQ(render("*a ![[B]]*\n\n- ![[C]]\n", &embeds).html,
              "<p><em>a <blockquote class=\"embed\">B</blockquote></em></p>\n"
              "<ul>\n<li><blockquote class=\"embed\">C</blockquote></li>\n</ul>\n");
    EXPECT_EQ(embeds.asked, (std::vector<std::string>{"Taverne", "Lieux/Port.md#Les quais",
                                                      "Acte 1.2", "B", "C"}));
    EXPECT_EQ(rendered.console, "asked Taverne\nasked Lieux/Port.md#Les quais\n");
}

// Answers each embed with a block ending in a line end, as the notes to embed write it.
class BlockEmbeds final : public NoteEmbeds {
  public:
    std::string embed_html(std::string_view target, std::ostream&) const override {
        return "<blockquote class=\"embed\">" + std::string(target) + "</blockquote>\n";
    }
    bool names_a_note(std::string_view) const override { return false; }
};

TEST_F(ObsidianRewriterTest, NoteEmbedsStandOutsideParagraphs) {
    const BlockEmbeds embeds;
    const std::string a = "<blockquote class=\"embed\">A</blockquote>\n";
    const std::string b = "<blockquote class=\"embed\">B</blockquote>\n";
    const std::vector<Case> cases = {
        // Alone, or with blanks and line ends only: no paragraph at all.
        {"![[A]]\n", a},
        {"![[A]] ![[B]]\n![[A]]\n", a + b + a},
        {"avant\n\n![[A]]\n\naprès\n", "<p>avant</p>\n" + a + "<p>après</p>\n"},
        {"## Titre\n![[A]]\n", "<h2 id='Titre'>Titre</h2>\n" + a},
        // Text before or after: the paragraph closes before it, opens again after it.
        {"Voir : ![[A]]\n", "<p>Voir : </p>\n" + a},
        {"![[A]] suite\n", a + "<p> suite</p>\n"},
        {"x ![[A]] ![[B]] y\n", "<p>x </p>\n" + a + b + "<p> y</p>\n"},
        {"![[A]]\n*y*\n", a + "<p><em>y</em></p>\n"},
        // The block id stays on the paragraph of the text.
        {"![[A]] texte ^bloc\n", a + "<p id=\"^bloc\"> texte</p>\n"},
        {"texte ![[A]] ^bloc\n", "<p id=\"^bloc\">texte </p>\n" + a},
        // A paragraph left with nothing to show is not written either.
        {"%%note%%\n\n![[A]] %%x%%\n", a},
        // A picture embed is no block: its paragraph stays.
        {"![[carte.png]]\n", "<p><img src=\"carte.png\" alt=\"carte.png\"></p>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(c.markdown, &embeds).html, c.html) << c.markdown;
}

TEST_F(ObsidianRewriterTest, CalloutsAdmonitionsAndCommentsPassThrough) {
    const std::vector<Case> cases = {
        {"> [!warning]- Le pont #danger\n> Il *cède*.\n",
         "<details class=\"callout\" data-callout=\"warning\">\n"
         "<summary class=\"callout-title\">Le pont " +
             chip("#danger") +
             "</summary>\n"
             "<div class=\"callout-content\">\n<p>Il <em>cède</em>.</p>\n</div>\n</details>\n"},
        {"> [!tip]+\n> ## Astuce\n",
         "<details class=\"callout\" data-callout=\"tip\" open>\n"
         "<summary class=\"callout-title\">Tip</summary>\n"
         "<div class=\"callout-content\">\n<h2 id='Astuce'>Astuce</h2>\n</div>\n</details>\n"},
        {"```ad-note\ntitle: Rappel\nVoir [[Taverne]].\n```\n",
         "<div class=\"callout\" data-callout=\"note\">\n"
         "<div class=\"callout-title\">Rappel</div>\n<div class=\"callout-content\">\n"
         "<p>Voir <a href=\"Taverne.html\" class=\"popover-trigger\" title=\"\">Taverne</a>."
         "</p>\n</div>\n</div>\n"},
        // A comment leaves no text, heading, tag, link or console line.
        {"Texte %%secret #pnj [[Forge]]%% fin.\n\n%%\n## Caché\n![[Forge]]\n%%\n",
         "<p>Texte  fin.</p>\n"},
        {"==Attention== au pont. ^pont\n", "<p id=\"^pont\"><mark>Attention</mark> au pont.</p>\n"},
    };
    const RecordingEmbeds embeds;
    for (const Case& c : cases) {
        const Rendered rendered = render(c.markdown, &embeds);
        EXPECT_EQ(rendered.html, c.html) << c.markdown;
        EXPECT_EQ(rendered.console, "") << c.markdown;
    }
    EXPECT_EQ(embeds.asked, std::vector<std::string>{});
}

TEST_F(ObsidianRewriterTest, FootnotesKeepTheirTextWhereTheReferencesLead) {
    const Rendered rendered = render("Dit-il[^a].\n\n[^a]: Selon *Grom* #pnj.\n");
    EXPECT_EQ(rendered.html,
              "<p>Dit-il<sup class=\"footnote-reference\"><a href=\"#a\">1</a></sup>.</p>\n"
              "<div class=\"footnote-definition\" id=\"a\"><sup "
              "class=\"footnote-definition-label\">1</sup>\n<p>Selon <em>Grom</em> " +
                  chip("#pnj") + ".</p>\n</div>\n");
    EXPECT_EQ(rendered.console, "-------a\n");
    // What follows the hide marker stays private, footnotes too.
    EXPECT_EQ(render("Dit-il[^a].\n\n{HIDE}\n\n[^a]: Secret.\n").html,
              "<p>Dit-il<sup class=\"footnote-reference\"><a href=\"#a\">1</a></sup>.</p>\n<p>");
}

TEST(EmbedKind, FromTheExtensionOfTheFileName) {
    const std::vector<std::pair<std::string_view, EmbedKind>> cases = {
        {"carte.png", EmbedKind::Picture},   {"a/b/Carte.JPEG", EmbedKind::Picture},
        {"x.svg#frag", EmbedKind::Picture},  {"regles.pdf", EmbedKind::File},
        {"cri.mp3", EmbedKind::File},        {"Taverne", EmbedKind::Note},
        {"Taverne.md", EmbedKind::Note},     {"Lieux/Port.MD#Quais", EmbedKind::Note},
        {"Note#Titre.png", EmbedKind::Note},  // the "#" part is a heading, not a name
        {"Acte 1.2", EmbedKind::File},       {".cache", EmbedKind::Note},
        {"fin.", EmbedKind::Note},           {"v1.0/Note", EmbedKind::Note},
    };
    for (const auto& [target, kind] : cases)
        EXPECT_EQ(embed_kind(target), kind) << target;
}

}  // namespace
}  // namespace skelda
