/*
 * Checks the tag index first as the map built in memory, then as the "tags.html" written from it.
 * The notes come from one helper that leaves their content empty, so the results rest on path,
 * file name, tags and page name alone. The page tests each write into a temporary directory and
 * read the file back, taking part of the expected markup from the template module's own render.
 * The index filled note by note is held to the same bytes as the page of the whole map.
 */
#include "tag_index/tag_index.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "support/temp_dir.hpp"
#include "types/file.hpp"
#include "types/utf8.hpp"

namespace skelda {
namespace {

// A published note as the build hands it over: its content already released.
Note published(std::string path, std::vector<std::string> tags) {
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name. This
    // must come before the return, which moves `path` away.
    std::string name = to_utf8_lossy(path.substr(path.rfind('/') + 1));
    // The page name stays empty, which index_title takes as "the page has the note's own name";
    // tests of renamed pages set it afterwards.
    return Note{std::move(path), std::move(tags), "", std::move(name)};
}

std::vector<std::string> keys(const TagMap& map) {
    std::vector<std::string> tags;
    for (const auto& [tag, entries] : map)
        tags.push_back(tag);
    return tags;
}

// The accented tag comes after "#zone" because its first byte past "#" is 0xC3, above "z" (0x7A).
TEST(BuildTagMapTest, TagsOrderByTheirBytes) {
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"#pnj", "#lieu", "#PNJ"}, {"#PNJ", "#lieu", "#pnj"}},
        {{"#\xC3\xA9t\xC3\xA9", "#zone"}, {"#zone", "#\xC3\xA9t\xC3\xA9"}},
        // "-" < digits < capitals < "_" < small letters; a prefix comes first.
        {{"#a", "#_", "#A", "#0", "#-", "#ab"}, {"#-", "#0", "#A", "#_", "#a", "#ab"}},
    };
    for (const auto& [tags, order] : cases)
        EXPECT_EQ(keys(build_tag_map({published("/n/N.md", tags)})), order);
}

TEST(BuildTagMapTest, EntriesInPublishingOrderWithRepeats) {
    const std::vector<Note> notes = {
        published("/n/Lieux/B.md", {"#lieu"}),
        published("/n/A.md", {"#pnj", "#lieu", "#pnj"}),
        published("/n/Autre/B.md", {"#lieu"}),  // same file name, another folder
        published("/n/Notes.md.md", {"#Page"}),
    };
    // Not const, since operator[] may insert. Looking up an absent tag would add it, so the keys
    // are compared before the lookups.
    TagMap map = build_tag_map(notes);
    EXPECT_EQ(keys(map), (std::vector<std::string>{"#Page", "#lieu", "#pnj"}));
    // Entries written with two values have an empty page name, like the notes they are compared
    // with.
    EXPECT_EQ(map["#lieu"], (std::vector<IndexEntry>{
                                {"B", "/n/Lieux/B.md"}, {"A", "/n/A.md"}, {"B", "/n/Autre/B.md"}}));
    EXPECT_EQ(map["#pnj"], (std::vector<IndexEntry>{{"A", "/n/A.md"}, {"A", "/n/A.md"}}));
    // The title loses both ".md" endings, although the page of such a note is "Notes.md.html".
    EXPECT_EQ(map["#Page"], (std::vector<IndexEntry>{{"Notes", "/n/Notes.md.md"}}));
    EXPECT_TRUE(build_tag_map({}).empty());
    EXPECT_TRUE(build_tag_map({published("/n/Sans.md", {})}).empty());
}

TEST(BuildTagMapTest, RenamedPagesShowWhatTellsThemApart) {
    // (path, page name the build gave it, title in the index)
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/n/PNJ/Rumeurs.md", "Rumeurs (PNJ).html", "Rumeurs (PNJ)"},
        {"/n/b/Rumeurs.md", "Rumeurs (b) 2.html", "Rumeurs (b) 2"},
        {"/n/PNJ/Notes.md.md", "Notes.md (PNJ).html", "Notes (PNJ)"},
        {"/n/PNJ/A & <b>.md", "A & <b> (PNJ).html", "A & <b> (PNJ)"},
        // A page name that does not start with the note's own: shown whole.
        {"/n/x/Port.md", "Autre.html", "Autre"},
        // Its own page: its title alone.
        {"/n/Lieux/Rumeurs.md", "", "Rumeurs"},
    };
    for (const auto& [path, page_name, title] : cases) {
        Note note = published(path, {"#lieu"});
        note.page_name = page_name;
        TagMap map = build_tag_map({note});
        // The title is kept unescaped in the map; escaping belongs to the rendering.
        EXPECT_EQ(map["#lieu"], (std::vector<IndexEntry>{{title, path, page_name}})) << path;
    }
}

class TagsPageTest : public ::testing::Test {
  protected:
    // The content of the written page: what its container division holds.
    std::string written_content() {
        auto page = read_file(dir_ + "tags.html");
        EXPECT_TRUE(page);
        std::string html = page.value_or("");
        std::size_t start = html.find("<div id=tagpage>");
        // Ends at the first closing tag, so this holds only while the index nests no division of
        // its own.
        std::size_t end = html.find("</div>", start);
        EXPECT_NE(start, std::string::npos) << html;
        // The 6 is the length of "</div>", so the closing tag is included.
        return html.substr(start, end + 6 - start);
    }

    static std::string tag_link(const std::string& tag) {
        std::ostringstream unused;
        return render(Tag{tag}, unused);
    }

    testing::TempDir temp_{"tags"};
    // Initialised from `temp_`, which therefore has to be declared first.
    const std::string dir_ = temp_.dir();
};

TEST_F(TagsPageTest, NoTagsGiveAnEmptyIndex) {
    ASSERT_TRUE(write_tags_page({}, dir_));
    std::ostringstream unused;
    EXPECT_EQ(*read_file(dir_ + "tags.html"), render(Page{"<div id=tagpage></div>"}, unused));
}

TEST_F(TagsPageTest, SectionsListTheNotePages) {
    // This name needs two different escapes: percent-encoding in the link's address and entities
    // in its text.
    Note renamed = published("/n/b/<i>.md", {"#lieu"});
    renamed.page_name = "<i> (b).html";
    TagMap map = build_tag_map({
        published("/n/Lieux/Taverne.md", {"#lieu", "#Page"}),
        published("/n/Notes.md.md", {"#lieu"}),
        published("/n/Caf\xE9.md", {"#lieu"}),  // not valid UTF-8: linked with U+FFFD
        renamed,
    });
    // The file of an earlier build is replaced.
    ASSERT_TRUE(write_file(dir_ + "tags.html", std::string(100000, 'x')));
    ASSERT_TRUE(write_tags_page(map, dir_));
    // "#Page" sorts before "#lieu", and its list is expected without a tag link ahead of it.
    EXPECT_EQ(written_content(),
              "<div id=tagpage>"
              "<ul><li><a href=\"Taverne.html\">Taverne</a></li></ul>" +
                  tag_link("#lieu") +
                  "<ul><li><a href=\"Taverne.html\">Taverne</a></li>"
                  "<li><a href=\"Notes.md.html\">Notes</a></li>"
                  "<li><a href=\"Caf\xEF\xBF\xBD.html\">Caf\xEF\xBF\xBD</a></li>"
                  "<li><a href=\"%3Ci%3E (b).html\">&lt;i&gt; (b)</a></li></ul>"
                  "</div>");
    // A single entry means the temporary file was renamed onto the page, not left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(TagsPageTest, IndexBuiltOneNoteAtATimeIsThePageOfTheWholeMap) {
    Note renamed = published("/n/b/<i>.md", {"#lieu", "#pnj"});
    renamed.page_name = "<i> (b).html";
    const std::vector<std::vector<Note>> builds = {
        {},
        {published("/n/Sans.md", {})},
        {published("/n/Lieux/Taverne.md", {"#lieu", "#Page", "#lieu"}),
         published("/n/Notes.md.md", {"#pnj", "#lieu"}), published("/n/Caf\xE9.md", {"#lieu"}),
         renamed, published("/n/Lieux/Taverne.md", {"#\xC3\xA9t\xC3\xA9", "#pnj"})},
    };
    for (const std::vector<Note>& notes : builds) {
        ASSERT_TRUE(write_tags_page(build_tag_map(notes), dir_));
        // Read now, because the index below writes to the same file.
        const std::string whole = read_file(dir_ + "tags.html").value_or("");
        TagIndex index;
        for (const Note& note : notes)
            index.add(note);
        ASSERT_TRUE(index.write(dir_));
        // The fallback differs from the one used for `whole`, so two failed reads cannot compare
        // equal.
        EXPECT_EQ(read_file(dir_ + "tags.html").value_or("(none)"), whole)
            << notes.size() << " notes";
    }
}

TEST_F(TagsPageTest, WriteErrorsAreTheOperatingSystemsOwn) {
    // The output directory must already exist: writing does not create it.
    auto missing = write_tags_page({}, dir_ + "absent/");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
    // A directory in the place of the page.
    std::filesystem::create_directories(dir_ + "tags.html/x");
    // The page is renamed into place, and a file cannot be renamed over a directory, so the error
    // comes only at that last step.
    auto blocked = write_tags_page({}, dir_);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, "Is a directory (os error 21)");
    EXPECT_TRUE(std::filesystem::exists(dir_ + "tags.html/x"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left beside it
}

}  // namespace
}  // namespace skelda
