// Note embeds in pages of the obsidian style: a small vault on disk, a finder that names its
// notes by file name, and the pages that embed them.
#include "notejdr/note_embeds.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "notejdr/note_section.hpp"
#include "parse/inline_tags.hpp"
#include "support/console_lines.hpp"
#include "support/site_html.hpp"
#include "support/temp_dir.hpp"
#include "types/file.hpp"

namespace skelda {
namespace {

using testing::TempDir;

// Finds the notes it was given, by name, as published notes.
class NamedNotes final : public EmbedFinder {
  public:
    std::optional<EmbeddableNote> find(std::string_view name, std::string_view) const override {
        const auto found = notes.find(std::string(name));
        if (found == notes.end())
            return std::nullopt;
        return EmbeddableNote{found->second, found->first + ".html"};
    }
    std::map<std::string, std::string> notes;  // name: path
};

class NoteEmbedsTest : public ::testing::Test {
  protected:
    // Writes the note `name`.md into the vault, found by its name.
    void note(const std::string& name, const std::string& markdown) {
        const std::string path = vault_.dir() + name + ".md";
        ASSERT_TRUE(write_file(path, markdown));
        finder_.notes[name] = path;
    }

    RenderedNote render(const std::string& markdown) const {
        const BuildContext context{TagPattern(NotesStyle::Obsidian),
                                   SitePages(out_.dir(), std::vector<std::string>{}, {}), &finder_};
        return render_note(context, Note{vault_.dir() + "Page.md", {}, markdown, "Page.md"});
    }

    // The body of the page of `markdown`.
    std::string body(const std::string& markdown) const {
        const RenderedNote rendered = render(markdown);
        EXPECT_TRUE(rendered.page);
        const std::string page = rendered.page.value_or("");
        const std::size_t start = page.find("<article>");
        const std::size_t end = page.find("</article>", start);
        EXPECT_NE(start, std::string::npos);
        return page.substr(start, end - start);
    }

    std::string missing(const std::string& name) const {
        return testing::missing_page(out_.dir() + "/" + name) + "\n";
    }

    TempDir vault_{"embeds-vault"};
    TempDir out_{"embeds-out"};
    NamedNotes finder_;
};

// The link an embed shows, to `page` (and `anchor`) with the text `name`.
std::string link(const std::string& page, const std::string& name, const std::string& anchor = "") {
    return testing::popover_link(page + (anchor.empty() ? "" : "#" + anchor), name);
}

std::string embed(const std::string& name, const std::string& inner,
                  const std::string& anchor = "") {
    return "<blockquote class=\"embed\">\n<p class=\"embed-source\">" +
           link(name + ".html", name, anchor) + "</p>\n" + inner + "</blockquote>\n";
}

// A paragraph holding only an embed, as the page writes it: no paragraph at all.
std::string alone(const std::string& embedded) {
    return embedded;
}

TEST_F(NoteEmbedsTest, EmbedsThePublishedBodyOfTheNote) {
    note("Port",
         "---\ntags: [lieu]\n---\nLe port %%secret du MJ%%est *brumeux* #lieu.\n\n"
         "## Les quais\n\nDes barques.\n\n{HIDE}\n\nLe trésor est sous la jetée.\n");
    const RenderedNote rendered = render("Avant.\n\n![[Port]]\n\nAprès.\n");
    EXPECT_EQ(rendered.console, "");
    EXPECT_EQ(rendered.tags, std::vector<std::string>{}) << "the embedded note's tags stay its own";
    const std::string page = rendered.page.value_or("");
    EXPECT_NE(page.find("<p>Avant.</p>\n" +
                        alone(embed("Port", "<p>Le port est <em>brumeux</em> " +
                                                inline_tag_link("#lieu") +
                                                ".</p>\n<h2 id='Les-quais'>Les quais</h2>\n"
                                                "<p>Des barques.</p>\n")) +
                        "<p>Après.</p>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("secret"), std::string::npos);
    EXPECT_EQ(page.find("trésor"), std::string::npos);
    // The embedded headings are not the page's.
    EXPECT_EQ(page.find("Les quais</a>"), std::string::npos);
}

TEST_F(NoteEmbedsTest, EmbedsTheSectionOfAHeading) {
    note("Port",
         "Intro.\n\n# Les quais\n\nDes barques.\n\n### Le ponton\n\nBois.\n\n"
         "# La ville\n\nRues.\n\n> ## Dans une citation\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"![[Port#Les quais]]",
         alone(embed("Port",
                     "<h1 id='Les-quais'>Les quais</h1>\n<p>Des barques.</p>\n"
                     "<h3 id='Le-ponton'>Le ponton</h3>\n<p>Bois.</p>\n",
                     "Les-quais"))},
        // Case and blanks around do not count; the section runs to the note's end.
        {"![[Port# la VILLE ]]",
         alone(embed("Port",
                     "<h1 id='La-ville'>La ville</h1>\n<p>Rues.</p>\n<blockquote>\n"
                     "<h2 id='Dans-une-citation'>Dans une citation</h2></blockquote>\n",
                     "La-ville"))},
        {"![[Port#Le ponton]]",
         alone(embed("Port", "<h3 id='Le-ponton'>Le ponton</h3>\n<p>Bois.</p>\n", "Le-ponton"))},
        // A heading the note does not have: the link only.
        {"![[Port#Absent]]", "<p>" + link("Port.html", "Port", "Absent") + "</p>\n"},
        // A section of this very page: a link to it.
        {"![[#Plus bas]]", "<p>" + link("", "Plus bas", "Plus-bas") + "</p>\n"},
    };
    for (const auto& [markdown, html] : cases) {
        const RenderedNote rendered = render(markdown);
        EXPECT_NE(rendered.page.value_or("").find(html), std::string::npos)
            << markdown << "\n"
            << rendered.page.value_or("");
        EXPECT_EQ(rendered.console, "") << markdown;
    }
}

TEST_F(NoteEmbedsTest, EmbedsTheBlockOfAnId) {
    note("Blocs",
         "Avant.\n\nLe pont *cède*. ^pont\n\n- un ^item\n- deux\n\n> cité\n\n^q\n\n"
         "| a |\n|---|\n| 1 |\n\n^t\n\n{HIDE}\n\nLe secret. ^secret\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"![[Blocs#^pont]]",
         alone(embed("Blocs", "<p id=\"^pont\">Le pont <em>cède</em>.</p>\n", "^pont"))},
        // A list item comes in a list of its own.
        {"![[Blocs#^item]]",
         alone(embed("Blocs", "<ul>\n<li id=\"^item\">un</li>\n</ul>\n", "^item"))},
        {"![[Blocs#^q]]",
         alone(embed("Blocs", "<blockquote id=\"^q\">\n<p>cité</p>\n</blockquote>\n", "^q"))},
        {"![[Blocs#^t]]", alone(embed("Blocs",
                                      "<table id=\"^t\"><thead><tr><th>a</th></tr></thead><tbody>\n"
                                      "<tr><td>1</td></tr>\n</tbody></table>\n",
                                      "^t"))},
        // A block only after the hide marker, or none: the link only.
        {"![[Blocs#^secret]]", "<p>" + link("Blocs.html", "Blocs", "^secret") + "</p>\n"},
        {"![[Blocs#^rien]]", "<p>" + link("Blocs.html", "Blocs", "^rien") + "</p>\n"},
    };
    for (const auto& [markdown, html] : cases) {
        const RenderedNote rendered = render(markdown);
        EXPECT_NE(rendered.page.value_or("").find(html), std::string::npos) << markdown << "\n"
                                                                            << body(markdown);
        EXPECT_EQ(rendered.page.value_or("").find("Le secret"), std::string::npos) << markdown;
        EXPECT_EQ(rendered.console, "") << markdown;
    }
}

TEST_F(NoteEmbedsTest, PrivateNotesAndTextsAreNeverEmbedded) {
    note("Secret", "Le traître est Grom. #MJ\n");
    note("Caché", "{HIDE}\n\n# Plan\n\nLe plan secret.\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        // A note the finder has not (missing, unpublished or the game master's): its line.
        {"![[Inconnue]]", missing("Inconnue")},
        // A note that is the game master's when it is read: its line too.
        {"![[Secret]]", missing("Secret")},
    };
    for (const auto& [markdown, console] : cases) {
        const RenderedNote rendered = render(markdown);
        EXPECT_EQ(rendered.console, console) << markdown;
        // Nothing is embedded, and the paragraph that held the embed is not written.
        EXPECT_EQ(rendered.page.value_or("").find("<p"), std::string::npos) << markdown;
        EXPECT_EQ(rendered.page.value_or("").find("Grom"), std::string::npos) << markdown;
    }
    // A heading after the hide marker is not there to show; the hidden text never is.
    const RenderedNote hidden = render("![[Caché#Plan]] ![[Caché]]");
    EXPECT_EQ(hidden.page.value_or("").find("secret"), std::string::npos);
    EXPECT_NE(hidden.page.value_or("").find(link("Caché.html", "Caché", "Plan")),
              std::string::npos);
}

TEST_F(NoteEmbedsTest, NestsFourDeepAndStopsLoops) {
    // Un embeds Deux embeds … Six; A and B embed each other.
    const std::vector<std::string> names = {"Un", "Deux", "Trois", "Quatre", "Cinq", "Six"};
    for (std::size_t i = 0; i < names.size(); ++i)
        note(names[i],
             names[i] + ".\n" + (i + 1 < names.size() ? "![[" + names[i + 1] + "]]\n" : ""));
    note("A", "A dit.\n\n![[B]]\n");
    note("B", "B dit.\n\n![[A]]\n");

    // The page embeds Un (depth 1) … Quatre (depth 4); Cinq is linked only.
    std::string nested = "<p>Quatre.\n" + link("Cinq.html", "Cinq") + "</p>\n";
    for (int i = 2; i >= 0; --i)
        nested = "<p>" + names[i] + ".\n</p>\n" + embed(names[i + 1], nested);
    const std::string deep = body("![[Un]]");
    EXPECT_NE(deep.find(alone(embed("Un", nested))), std::string::npos) << deep;
    EXPECT_EQ(deep.find("Six"), std::string::npos);

    const std::string loop = body("![[A]]");
    EXPECT_NE(loop.find(alone(embed(
                  "A", "<p>A dit.</p>\n" + alone(embed("B", "<p>B dit.</p>\n<p>" +
                                                                link("A.html", "A") + "</p>\n"))))),
              std::string::npos)
        << loop;
}

TEST(NoteSection, FindsTheHeadingsBounds) {
    const std::string note =
        "# A\n\n## B\n\n> # Cité\n\n### C\n\n## D\n\n# E\n\n## Ce qu'il *sait*\n\n{HIDE}\n\n# F\n";
    const std::vector<std::pair<std::string, std::optional<std::pair<std::size_t, std::size_t>>>>
        cases = {
            {"A", {{1, 5}}},
            {"b", {{2, 4}}},
            {"C", {{3, 4}}},
            {"D", {{4, 5}}},
            {"E", {{5, 0}}},
            {"F", {}},
            {"Cité", {}},
            {"", {}},
            // As Obsidian links it: plain, with the apostrophe the page curls.
            {"Ce qu'il sait", {{6, 0}}},
        };
    for (const auto& [heading, bounds] : cases) {
        const std::optional<SectionBounds> found = find_section(note, OBSIDIAN_OPTIONS, heading);
        ASSERT_EQ(found.has_value(), bounds.has_value()) << heading;
        if (found) {
            EXPECT_EQ(found->first_heading, bounds->first) << heading;
            EXPECT_EQ(found->end_heading, bounds->second) << heading;
        }
    }
}

}  // namespace
}  // namespace skelda
