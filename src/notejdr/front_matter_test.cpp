/*
 * Checks the front matter reader at three levels: YAML text alone, the privacy rule on hand-built
 * values, and whole notes where the block must first be found. The first and last are tables of
 * input and expected result, with the input printed on failure to tell the rows apart. The last
 * also runs a TagScan over the whole note, so that the shortened parse of read_front_matter and
 * the page rendering's view cannot drift apart.
 */
#include "notejdr/front_matter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/parser.hpp"
#include "notejdr/note.hpp"

namespace skelda {
namespace {

// One row: the YAML without its "---" lines, then the three fields of FrontMatter it must give.
struct FrontMatterCase {
    const char* yaml;
    std::vector<std::string> tags;
    std::vector<std::string> aliases;
    bool unpublished;
};

// Tags and aliases are compared as whole vectors, so order and number count too. The same text is
// treated differently by key: "lieu, ville pnj" under tags gives three tags, while "Le port, la
// ville" under aliases stays one name.
TEST(FrontMatter, ReadsTagsAliasesAndWhetherToPublish) {
    const FrontMatterCase cases[] = {
        {"", {}, {}, false},
        {"title: Brume\n", {}, {}, false},
        // Tags: a list of lines, an inline list, one value; with or without "#", quoted.
        {"tags:\n  - lieu\n  - '#ville'\n  - \"pnj\"\n", {"#lieu", "#ville", "#pnj"}, {}, false},
        {"tags:\n- lieu\n- ville\nauthor: x\n", {"#lieu", "#ville"}, {}, false},
        {"tags: [lieu, \"#ville\", 'lieu/port']\n", {"#lieu", "#ville", "#lieu/port"}, {}, false},
        {"tags: lieu\n", {"#lieu"}, {}, false},
        {"tags: #lieu\n", {"#lieu"}, {}, false},
        {"tags: lieu, ville pnj\n", {"#lieu", "#ville", "#pnj"}, {}, false},
        {"tag: lieu\n", {"#lieu"}, {}, false},
        {"tags: [été, Zoé_2]\r\n", {"#été", "#Zoé_2"}, {}, false},
        // Not tags: numbers only, blanks inside, nothing.
        {"tags: [123, \"a b\", '', lieu]\n", {"#lieu"}, {}, false},
        {"tags:\n", {}, {}, false},
        {"tags: []\n", {}, {}, false},
        // Aliases: one value is one alias, blanks and commas kept.
        {"aliases:\n  - Brume\n  - Le port de Brume\n", {}, {"Brume", "Le port de Brume"}, false},
        {"aliases: [Brume, \"Port, le\", 'Quai d''Or']\n",
         {},
         {"Brume", "Port, le", "Quai d'Or"},
         false},
        {"aliases: Le port, la ville\n", {}, {"Le port, la ville"}, false},
        {"alias: 'Brume'\n", {}, {"Brume"}, false},
        {"aliases:\n  - \"Le \\\"Port\\\"\"\n", {}, {"Le \"Port\""}, false},
        // Publishing.
        {"publish: false\n", {}, {}, true},
        {"publish: False # plus tard\n", {}, {}, true},
        {"publish: no\n", {}, {}, true},
        {"publish: true\n", {}, {}, false},
        {"draft: true\n", {}, {}, true},
        {"draft: yes\n", {}, {}, true},
        {"draft: false\n", {}, {}, false},
        {"draft: peut-être\n", {}, {}, false},
        {"publish: true\ndraft: true\n", {}, {}, true},
        // Only keys at the start of a line count.
        {"meta:\n  tags: [secret]\n  publish: false\n", {}, {}, false},
        {"description: tags: [x]\n", {}, {}, false},
        {"# tags: [x]\n", {}, {}, false},
    };
    const TagPattern pattern(NotesStyle::Obsidian);
    const TagMatcher matcher(pattern);
    for (const FrontMatterCase& c : cases) {
        const FrontMatter read = parse_front_matter(c.yaml, matcher);
        EXPECT_EQ(read.tags, c.tags) << c.yaml;
        EXPECT_EQ(read.aliases, c.aliases) << c.yaml;
        EXPECT_EQ(read.unpublished, c.unpublished) << c.yaml;
    }
}

TEST(FrontMatter, KeepsTheNotePrivateWhenUnpublishedOrForTheGameMaster) {
    // The inner parentheses are needed: the preprocessor does not group by braces, so the commas
    // would split the macro's argument.
    EXPECT_FALSE((FrontMatter{{"#lieu"}, {}, false}).keeps_note_private());
    EXPECT_TRUE((FrontMatter{{"#lieu", "#MJ"}, {}, false}).keeps_note_private());
    EXPECT_TRUE((FrontMatter{{}, {}, true}).keeps_note_private());
    EXPECT_FALSE((FrontMatter{{"#MJ2", "#mj"}, {}, false}).keeps_note_private());
}

// Expected tags are those of the front matter alone; no text has a "#" of its own, so a tag found
// by the scan can only come from the block.
TEST(FrontMatter, IsTheMetadataBlockAtTheVeryStartOnly) {
    const TagPattern pattern(NotesStyle::Obsidian);
    const TagMatcher matcher(pattern);
    struct Case {
        const char* markdown;
        std::vector<std::string> tags;
    };
    // Several rows aim at the shortcut in front_matter_part. With "\r" line ends the first "\n"
    // comes after "Texte", so no closing line is found and the whole text is parsed. In the row
    // with "--%%x%%-" the parser sees "---" once the comment is gone, so the block ends there and
    // "ville" is not read.
    const Case cases[] = {
        {"---\ntags: [lieu]\n---\nTexte\n", {"#lieu"}},
        {"\xEF\xBB\xBF---\ntags: lieu\n...\n", {"#lieu"}},
        {"---\ntags: lieu\n%% caché %%\n---\n", {"#lieu"}},
        {"Texte\n\n---\ntags: lieu\n---\n", {}},
        {" ---\ntags: lieu\n---\n", {}},
        {"---\ntags: lieu\n", {}},  // never closed: no metadata block
        {"---\n\ntags: lieu\n---\n", {}},
        {"+++\ntags = [\"lieu\"]\n+++\n", {}},
        {"", {}},
        // Where the block ends, whatever follows it or stands in it.
        {"---\ntags: lieu\n---\n---\ntags: ville\n---\n", {"#lieu"}},
        {"---\ntags: lieu\n---  \n%% a\n---\n%% b\n", {"#lieu"}},
        {"---\ntags: li%%x%%eu\n---\n", {"#lieu"}},
        {"---\ntags: lieu\n--%%x%%-\ntags: ville\n---\n", {"#lieu"}},
        {"---\ntags: lieu\n```\n---\n", {"#lieu"}},
        {"---\rtags: lieu\r---\rTexte\n---\n", {"#lieu"}},
        {"---\r\ntags: lieu\r\n...\r\nTexte", {"#lieu"}},
        {"---\ntags: lieu\n----\ntags: ville\n---\n", {"#lieu", "#ville"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_front_matter(c.markdown, matcher).tags, c.tags) << c.markdown;
        // As the page rendering finds them, over the whole note.
        std::vector<std::string> scanned;
        // A new scan for each row, since it keeps state such as the hide marker and appends to the
        // vector it was given.
        TagScan scan(matcher, scanned);
        // The style must be the matcher's, because read_front_matter takes its options from there;
        // otherwise the two results would come from different dialects.
        MarkdownParser events = parse_markdown(c.markdown, markdown_options(NotesStyle::Obsidian));
        for (MdEvent event; events.next(event);)
            scan.see(event);
        EXPECT_EQ(scanned, c.tags) << c.markdown;
    }
}

}  // namespace
}  // namespace skelda
