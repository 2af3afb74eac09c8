#include "notejdr/note.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "notejdr/post.hpp"
#include "support/temp_dir.hpp"
#include "types/file.hpp"

namespace skelda {
namespace {

class NoteLoadTest : public ::testing::Test {
  protected:
    std::string write(const std::string& name, std::string_view content) {
        std::string path = dir_ + "/" + name;
        EXPECT_TRUE(write_file(path, content));
        return path;
    }

    testing::TempDir temp_{"note"};
    const std::string dir_ = temp_.path();
};

TEST_F(NoteLoadTest, KeepsTheBytesAndNamesTheNote) {
    // A byte-order mark, CRLF line ends and a metadata block all stay.
    const std::string content = "\xEF\xBB\xBF---\r\ntitre: x\r\n---\r\nLa #taverne\r\n";
    std::string path = write("Taverne.md", content);
    auto note = read_note(path);
    ASSERT_TRUE(note) << note.error().message;
    EXPECT_EQ(note->path, path);
    EXPECT_EQ(note->content, content);
    EXPECT_EQ(note->file_name, "Taverne.md");
}

TEST_F(NoteLoadTest, EmptyNoteHasNoTagsAndIsPublished) {
    auto note = read_note(write("Vide.md", ""));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->content, "");
    EXPECT_TRUE(note->tags.empty());
    EXPECT_FALSE(is_for_game_master(note->content, TagPattern()));
}

TEST_F(NoteLoadTest, FileNameWithInvalidUtf8IsReplacedButThePathKeepsItsBytes) {
    std::string path = write("Caf\xE9.md", "#lieu");
    auto note = read_note(path);
    ASSERT_TRUE(note) << note.error().message;
    EXPECT_EQ(note->path, path);
    EXPECT_EQ(note->path.substr(note->path.size() - 7), "Caf\xE9.md");
    EXPECT_EQ(note->file_name, "Caf\xEF\xBF\xBD.md");
}

TEST_F(NoteLoadTest, ReadErrors) {
    std::filesystem::create_directory(dir_ + "/Dossier.md");
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {write("Latin1.md", "Caf\xE9 #lieu"), "stream did not contain valid UTF-8"},
        {write("Tronque.md", "fin \xC3"), "stream did not contain valid UTF-8"},
        {dir_ + "/Absent.md", "No such file or directory (os error 2)"},
        {dir_ + "/Dossier.md", "Is a directory (os error 21)"},
    };
    for (const Case& c : cases) {
        auto note = read_note(c.path);
        ASSERT_FALSE(note) << c.path;
        EXPECT_EQ(note.error().message, c.message) << c.path;
        EXPECT_TRUE(note.error().causes.empty()) << c.path;
    }
}

// The page rendering of `markdown`, which finds its tags; its links find no page.
RenderedNote render(const std::string& markdown, NotesStyle style = NotesStyle::Skelda) {
    const BuildContext context{TagPattern(style), SitePages("/nonexistent/", std::nullopt, {})};
    return render_note(context, Note{"/notes/n.md", {}, markdown, "n.md"});
}

struct TagCase {
    const char* markdown;
    std::vector<std::string> tags;
};

TEST(NoteTagsTest, WhereTagsCount) {
    const TagCase cases[] = {
        {"", {}},
        {"#pnj, #ville et #pnj", {"#pnj", "#ville", "#pnj"}},
        {"le chef#pnj", {"#pnj"}},
        {"voir ##lieu", {"#lieu"}},
        {"un # seul, #. et #,", {}},
        {"#Zo\xC3\xA9 et #\xC3\xA9t\xC3\xA9-2 et #a.b",
         {"#Zo\xC3\xA9", "#\xC3\xA9t\xC3\xA9-2", "#a"}},
        // Headings, list items, block quotes, table cells, footnote definitions.
        {"## Combat #boss", {"#boss"}},
        {"- #un\n- #deux\n", {"#un", "#deux"}},
        {"> #cite", {"#cite"}},
        {"| a |\n|---|\n| #cellule |\n", {"#cellule"}},
        {"Voir[^1].\n\n[^1]: #note\n", {"#note"}},
        // Link texts and image descriptions are text; their targets are not.
        {"[la #taverne](Taverne.html#x)", {"#taverne"}},
        {"![carte #lieu](carte.png#y)", {"#lieu"}},
        // A metadata block at the head is text for the scan.
        {"---\ntags: #lieu\n---\n", {"#lieu"}},
        // The attribute block of a heading belongs to the heading.
        {"# Titre {#lieu}", {}},
        // Not text: code blocks, code spans, raw HTML, math.
        {"```\n#include <x>\n```\n", {}},
        {"    #indent\n", {}},
        {"`#code`", {}},
        {"<div>#bloc</div>\n", {}},
        {"a <span title=\"#x\">b</span>", {}},
        {"$#x$ et $$#y$$", {}},
        // The code-block flag ends with the block.
        {"```lua\n#a\n```\n\n#b\n", {"#b"}},
    };
    for (const TagCase& c : cases)
        EXPECT_EQ(render(c.markdown).tags, c.tags) << c.markdown;
}

TEST(NoteTagsTest, WhereObsidianTagsCount) {
    const TagCase cases[] = {
        // Each tag once, where it first stands (the default style keeps every one).
        {"#pnj, #ville et #pnj", {"#pnj", "#ville"}},
        {"---\ntags: [pnj]\n---\n#ville #pnj\n", {"#pnj", "#ville"}},
        {"#lieu/ville", {"#lieu/ville"}},
        {"le chef#pnj, voir ##lieu, #123 et wind-walk#c15", {}},
        {"## Combat #boss", {"#boss"}},
        {"- #un\n- #deux\n", {"#un", "#deux"}},
        {"> [!note] #titre\n> #corps\n", {"#titre", "#corps"}},
        {"---\ntags: #lieu\n---\n", {"#lieu"}},
        // The front matter's tags come first, "#" added; its other lines hold none.
        {"---\ntags: [lieu, pnj/chef]\n---\n#ville\n", {"#lieu", "#pnj/chef", "#ville"}},
        {"---\ntags:\n  - lieu\ntitle: Le #port\n---\n", {"#lieu"}},
        {"---\ntitle: Le #port\n---\n", {}},
        // Link and picture texts hold no tags, nor do comments and code.
        {"[la #taverne](Taverne.html) [[#Heading]] [[Note#Titre|#x]] ![[#carte.png]]", {}},
        {"avant %% #cache %% #apres", {"#apres"}},
        {"%%\n#bloc\n%%\n", {}},
        {"```\n#include <x>\n```\n`#code`", {}},
        // After the hide marker, tags are as private as the text.
        {"#avant\n\n{HIDE}\n\n#apres", {"#avant"}},
    };
    for (const TagCase& c : cases)
        EXPECT_EQ(render(c.markdown, NotesStyle::Obsidian).tags, c.tags) << c.markdown;
}

TEST(GameMasterTest, TheCheapTestNeverStopsANoteThatCarriesTheTag) {
    // Each row: the note; whether the page rendering finds "#MJ" in it (and so writes no
    // page), or `either` where that depends on how the parser splits its texts; and
    // whether the cheap test lets it through to the real scan. The cheap test may let
    // through a note without the tag; it must never stop one that has it, and the build's
    // answer must be the rendering's on every row.
    enum Answer { no, yes, either };
    struct Case {
        std::string markdown;
        Answer for_game_master;
        bool may_hold;
    };
    const Case cases[] = {
        {"#MJ", yes, true},
        {"Le secret #MJ.", yes, true},
        {"# Titre #MJ", yes, true},
        {"- #MJ\n", yes, true},
        {"| a |\n|---|\n| #MJ |\n", yes, true},
        {"#pnj #MJ", yes, true},
        {"> [!NOTE]\n> #MJ\n", yes, true},
        {"---\ntags: #MJ\n---\n", yes, true},
        {"Voir[^1].\n\n[^1]: #MJ\n", yes, true},
        {"[le #MJ](x.html)", yes, true},
        // The letters or the number sign spelled as character references: decoded, they
        // may or may not stand in one text with their neighbours.
        {"\\#MJ", either, true},
        {"#&#77;J", either, true},
        {"#M&#74;", either, true},
        {"#&#77;&#74;", either, true},
        {"#&#x4D;J", either, true},
        {"#&#X4d;&#x4a;", either, true},
        {"#&#0077;J", either, true},
        {"#M&#x00004A;", either, true},
        {"&#35;MJ", either, true},
        {"&num;MJ", either, true},
        {"#&#x00004A;", no, true},  // only the J spelled, no M at all
        // Not the game master's, though "MJ" or a reference to M or J is there.
        {"", no, false},
        {"#mj", no, false},
        {"#MJ2", no, true},
        {"#MJ-secret", no, true},
        {"#MJ_x", no, true},
        {"MJOLNIR #lieu", no, true},
        {"```\n#MJ\n```\n", no, true},
        {"    #MJ\n", no, true},
        {"`#MJ`", no, true},
        {"<p>#MJ</p>\n", no, true},
        {"[x](#MJ)", no, true},
        {"$#MJ$", no, true},
        {"#&#00000077;J", no, true},  // too many digits for a reference
        // Neither "MJ" nor a reference to M or J.
        {"#M\nJ", no, false},
        {"#M&#74", no, false},  // no ";": not a reference
        {"#&#77J;", no, false},
        {"#&Mcy;J #&Jcy;", no, false},               // named references: other letters
        {"#&#78;J &#x4B;", no, false},               // N and K
        {"&#x110000077; &#4294967373;", no, false},  // beyond Unicode, however written
    };
    const TagPattern tag_pattern;
    for (const Case& c : cases) {
        const bool rendering_says = !render(c.markdown).page.has_value();
        if (c.for_game_master != either) {
            EXPECT_EQ(rendering_says, c.for_game_master == yes) << c.markdown;
        }
        EXPECT_EQ(is_for_game_master(c.markdown, tag_pattern), rendering_says) << c.markdown;
        EXPECT_EQ(may_hold_game_master_tag(c.markdown), c.may_hold) << c.markdown;
    }
}

TEST(GameMasterTest, ObsidianNotesAreTheGameMastersWhereTheirPageFindsTheTag) {
    struct Case {
        std::string markdown;
        bool for_game_master;
    };
    const Case cases[] = {
        {"#MJ", true},
        {"Le secret #MJ.", true},
        {"# Titre #MJ", true},
        {"> [!warning] #MJ\n", true},
        {"- [ ] #MJ\n", true},
        {"---\ntags: #MJ\n---\n", true},
        {"%% x %% #MJ", true},
        {"{HIDE}\n\nLe secret #MJ", true},
        // A comment taken out joins what stands on its two sides.
        {"#M%%note%%J", true},
        {"#M%%\nnote\n%%J", true},
        {"texte#MJ", false},
        {"##MJ", false},
        {"#MJ/x", false},
        {"[le #MJ](x.html)", false},
        {"[[Note#MJ]]", false},
        {"[[#MJ]]", false},
        {"%% #MJ %%", false},
        // The front matter: unpublished, a draft, or tagged for the game master.
        {"---\npublish: false\n---\nTexte\n", true},
        {"---\ndraft: true\n---\nTexte\n", true},
        {"---\ntags: [lieu, MJ]\n---\nTexte\n", true},
        {"---\ntags: lieu\n---\nTexte\n", false},
        {"---\naliases: [MJ]\ndraft: false\n---\nTexte\n", false},
        {"Texte\n\n---\ndraft: true\n---\n", false},
        {"```\n#MJ\n```\n", false},
    };
    const TagPattern tag_pattern(NotesStyle::Obsidian);
    for (const Case& c : cases) {
        const bool rendering_says = !render(c.markdown, NotesStyle::Obsidian).page.has_value();
        EXPECT_EQ(rendering_says, c.for_game_master) << c.markdown;
        EXPECT_EQ(is_for_game_master(c.markdown, tag_pattern), rendering_says) << c.markdown;
    }
}

}  // namespace
}  // namespace skelda
