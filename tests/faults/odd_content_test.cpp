// Notes whose text is unusual in size or in bytes: a note of 100 MB, NUL bytes, and line
// ends written as CR alone or as CR LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_support.hpp"
#include "notejdr/note.hpp"
#include "notejdr/post.hpp"

namespace skelda::faults {
namespace {

using namespace std::string_literals;

TEST(HugeNote, NoteOfAHundredMegabytesIsBuilt) {
    // Sections of a heading, a paragraph with a tag and a wiki link to a page that does
    // not exist, and 999 paragraphs of running text with emphasis and an ordinary link.
    constexpr std::size_t SIZE = 100 << 20;
    std::string section;
    section += "## Chapitre\n\n#voyage\n\nLe voyageur cherche la [[Taverne perdue]].\n\n";
    for (int i = 0; i < 999; ++i)
        section +=
            "La *lande* de Vastmoor s'étend sous la pluie ; voir [la carte](carte.html) "
            "et le **port**.\n\n";
    std::size_t sections = 0;
    Campaign campaign;
    {
        std::string text;
        text.reserve(SIZE + section.size());
        while (text.size() < SIZE) {
            text += section;
            ++sections;
        }
        campaign.note("Chronique.md", text);
    }
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue. #lieu\n");

    LineConsole console;
    auto result = run_build(campaign.paths(), console);

    ASSERT_TRUE(result) << result.error().message;
    const std::string warning = missing_page(campaign.output + "/Taverne perdue");
    std::size_t warnings = 0;
    for (const std::string& line : console.lines())
        warnings += line == warning;
    EXPECT_EQ(warnings, sections);
    std::string page = read_whole(campaign.output + "Chronique.html");
    EXPECT_GT(page.size(), SIZE);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
    EXPECT_TRUE(page.ends_with("</html>\n"));
    EXPECT_EQ(count_of(page,
                       "<p>La <em>lande</em> de Vastmoor s’étend sous la pluie ; voir "
                       "<a href=\"carte.html\">la carte</a> et le <strong>port</strong>.</p>"),
              sections * 999);
    EXPECT_EQ(count_of(page, "<h2 id='Chapitre'>Chapitre</h2>"), sections);
    // One tag link per occurrence of the tag, at the head of the page and in the index.
    EXPECT_EQ(count_of(page, "class=\"tag\""), sections);
    std::string tags = read_whole(campaign.output + "tags.html");
    EXPECT_EQ(count_of(tags, ">Chronique</a>"), sections);
}

struct OddBytes {
    const char* name;
    std::string note;
    std::vector<std::string> in_page;  // fragments the page must hold
    std::vector<std::string> tags;
};

TEST(OddBytes, NulBytesAndCarriageReturnsGiveSensiblePages) {
    const std::string R = REPLACEMENT;
    const std::vector<OddBytes> cases = {
        {"NUL in a paragraph, a heading, code and a link target",
         "# Ti\0tre\n\nAvant\0apr\xC3\xA8s.\n\n#lieu\n\n```\na\0b\n```\n\n[lien](x\0y.html)\n"s,
         {"<h1 id='Ti" + R + "tre'>Ti" + R + "tre</h1>", "<p>Avant" + R + "après.</p>",
          "<pre><code>a" + R + "b\n</code></pre>", "<a href=\"x%EF%BF%BDy.html\">lien</a>"},
         {"#lieu"}},
        {"NUL alone and at the end",
         "\0\n\nfin\0"s,
         {"<p>" + R + "</p>", "<p>fin" + R + "</p>"},
         {}},
        {"CR alone ends lines",
         "# Titre\rPremier\rparagraphe\r\rSecond.\r\r#lieu\r\r- un\r- deux\r",
         {"<h1 id='Titre'>Titre</h1>", "<p>Premier\nparagraphe</p>", "<p>Second.</p>",
          "<li>un</li>\n<li>deux</li>"},
         {"#lieu"}},
        {"CR LF ends lines",
         "# Titre\r\nPremier\r\nparagraphe\r\n\r\nSecond.\r\n\r\n#lieu\r\n\r\n"
         "```\r\ncode\r\n```\r\n",
         {"<h1 id='Titre'>Titre</h1>", "<p>Premier\nparagraphe</p>", "<p>Second.</p>",
          "<pre><code>code\n</code></pre>"},
         {"#lieu"}},
        {"CR, LF and CR LF mixed",
         "Un\rdeux\nTrois\r\nquatre\r\n\r\nFin.\r",
         {"<p>Un\ndeux\nTrois\nquatre</p>", "<p>Fin.</p>"},
         {}},
    };
    for (const OddBytes& odd : cases) {
        SCOPED_TRACE(odd.name);
        Campaign campaign;
        campaign.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
        campaign.note("Note.md", odd.note);

        auto note = read_note(campaign.notes + "Note.md");
        ASSERT_TRUE(note) << note.error().message;
        EXPECT_EQ(note->content, odd.note);
        const BuildContext context{TagPattern(), SitePages(campaign.output, std::nullopt, {})};
        EXPECT_EQ(render_note(context, *note).tags, odd.tags);
        LineConsole console;
        auto result = build_on_one_and_several_threads(campaign, console);
        ASSERT_TRUE(result) << result.error().message;

        std::string page = read_whole(campaign.output + "Note.html");
        for (const std::string& fragment : odd.in_page)
            EXPECT_NE(page.find(fragment), std::string::npos) << fragment << "\n---\n" << page;
        // The raw bytes never reach the page: NUL becomes U+FFFD and CR ends a line.
        EXPECT_EQ(page.find('\0'), std::string::npos);
        EXPECT_EQ(page.find('\r'), std::string::npos);
    }
}

}  // namespace
}  // namespace skelda::faults
