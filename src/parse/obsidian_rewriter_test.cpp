// The page body of notes kept in Obsidian: Markdown in, the rewritten HTML out, through the
// parser under the obsidian style's options and the rewriter over the obsidian tag pattern.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "markdown/html_writer.hpp"
#include "markdown/parser.hpp"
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
    Rendered render(std::string_view markdown) const {
        Rendered rendered;
        std::ostringstream console;
        MarkdownParser events = parse_markdown(markdown, markdown_options(NotesStyle::Obsidian));
        const std::vector<FootnoteEntry> footnotes;
        EventRewriter rewriter(events, RewriteContext{matcher_, pages_}, rendered.headings,
                               footnotes, console);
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
        {"Voir *Bob* #pnj & co\n",
         "<p>Voir <em>Bob</em> " + chip("#pnj") + " &amp; co</p>\n"},
        // Not tags: a fragment, numbers only, a word before the sign.
        {"https://x.org/wind-walk#c15 et page#c15, #123\n",
         "<p>https://x.org/wind-walk#c15 et page#c15, #123</p>\n"},
        // A heading keeps its words, the tag among them.
        {"## Combat #boss\n", "<h2 id='Combat-#boss'>Combat #boss</h2>"},
        // Code and link texts are left as they are.
        {"```\n#include <x>\n```\n", "<pre><code>#include &lt;x&gt;\n</code></pre>\n"},
        {"`#code` [#lien](x.html)\n",
         "<p><code>#code</code> <a href=\"x.html\">#lien</a></p>\n"},
        {"[[Taverne|#bar]]\n",
         "<p><a href=\"Taverne.html\" class=\"popover-trigger\" title=\"\">#bar</a></p>\n"},
        {"- [ ] #todo faire\n",
         "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\n" + chip("#todo") +
             " faire</li>\n</ul>\n"},
        {"| #a |\n|---|\n| x #b |\n",
         "<table><thead><tr><th>" + chip("#a") + "</th></tr></thead><tbody>\n<tr><td>x " +
             chip("#b") + "</td></tr>\n</tbody></table>\n"},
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

}  // namespace
}  // namespace skelda
