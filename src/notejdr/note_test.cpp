#include "notejdr/note.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "types/file.hpp"

namespace skelda {
namespace {

class NoteLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/skelda-note-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, std::string_view content) {
        std::string path = dir_ + "/" + name;
        EXPECT_TRUE(write_file(path, content));
        return path;
    }

    std::string dir_;
};

TEST_F(NoteLoadTest, KeepsTheBytesAndNamesTheNote) {
    // A byte-order mark, CRLF line ends and a metadata block all stay.
    const std::string content = "\xEF\xBB\xBF---\r\ntitre: x\r\n---\r\nLa #taverne\r\n";
    std::string path = write("Taverne.md", content);
    auto note = load_note(path);
    ASSERT_TRUE(note) << note.error().message;
    EXPECT_EQ(note->path, path);
    EXPECT_EQ(note->content, content);
    EXPECT_EQ(note->file_name, "Taverne.md");
}

TEST_F(NoteLoadTest, EmptyNoteHasNoTagsAndIsPublished) {
    auto note = load_note(write("Vide.md", ""));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->content, "");
    EXPECT_TRUE(note->tags.empty());
    EXPECT_FALSE(is_mj_only(*note));
}

TEST_F(NoteLoadTest, FileNameWithInvalidUtf8IsReplacedButThePathKeepsItsBytes) {
    std::string path = write("Caf\xE9.md", "#lieu");
    auto note = load_note(path);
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
        auto note = load_note(c.path);
        ASSERT_FALSE(note) << c.path;
        EXPECT_EQ(note.error().message, c.message) << c.path;
        EXPECT_TRUE(note.error().causes.empty()) << c.path;
    }
}

TEST(LastPathComponentTest, AsTheFileSystemReadsIt) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"/notes/PNJ/Grom.md", "Grom.md"},
        {"Grom.md", "Grom.md"},
        {"./Grom.md", "Grom.md"},
        {"/notes//Grom.md/", "Grom.md"},
        {"/notes/Grom.md/.", "Grom.md"},
        {"/notes/.md", ".md"},
        {"/notes/..", std::nullopt},
        {"/", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(last_path_component(path), expected) << path;
}

struct TagCase {
    const char* markdown;
    std::vector<std::string> tags;
};

TEST(CollectTagsTest, WhereTagsCount) {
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
        EXPECT_EQ(collect_tags(c.markdown), c.tags) << c.markdown;
}

TEST(IsMjOnlyTest, OnlyTheExactTagFoundInText) {
    const std::pair<const char*, bool> cases[] = {
        {"#MJ", true},
        {"Le secret #MJ.", true},
        {"# Titre #MJ", true},
        {"- #MJ\n", true},
        {"| a |\n|---|\n| #MJ |\n", true},
        {"#pnj #MJ", true},
        {"", false},
        {"#mj", false},
        {"#MJ2", false},
        {"#MJ-secret", false},
        {"#MJ_x", false},
        {"```\n#MJ\n```\n", false},
        {"    #MJ\n", false},
        {"`#MJ`", false},
        {"<p>#MJ</p>\n", false},
    };
    for (const auto& [markdown, expected] : cases) {
        Note note{"n.md", collect_tags(markdown), markdown, "n.md"};
        EXPECT_EQ(is_mj_only(note), expected) << markdown;
    }
}

}  // namespace
}  // namespace skelda
