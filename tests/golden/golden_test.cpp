// Golden pages: a note with every convention of the notes (tags, #Page, headings at three
// levels with apostrophes, wiki links to a page of the build and to a missing page, a sized
// wiki image, a titled figure with a size, a footnote, a code block holding #include,
// {HIDE}), and the tag index of both notes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "notejdr/note.hpp"
#include "notejdr/post.hpp"
#include "support/golden.hpp"
#include "support/temp_dir.hpp"
#include "tag_index/tag_index.hpp"
#include "types/file.hpp"

namespace skelda {
namespace {

const std::string GOLDEN_DIR = SKELDA_GOLDEN_DIR;

// Compares `actual` with the file expected/<name>, or rewrites that file when
// SKELDA_UPDATE_GOLDEN is set.
void expect_golden(const std::string& name, const std::string& actual) {
    const std::string mismatch = testing::golden_mismatch(GOLDEN_DIR + "/expected/" + name, actual);
    EXPECT_TRUE(mismatch.empty()) << name << " " << mismatch;
}

class GoldenTest : public ::testing::Test {
  protected:
    Note read(const std::string& name) {
        auto note = read_note(GOLDEN_DIR + "/notes/" + name);
        EXPECT_TRUE(note) << name << ": " << note.error().message;
        return note.value_or(Note{});
    }

    // Renders `note` as the build does and writes its page; keeps the tags the rendering
    // found in the note, for the tag index.
    void build(const BuildContext& context, Note& note, std::ostream& console) {
        RenderedNote rendered = render_note(context, note);
        ASSERT_TRUE(rendered.page) << note.path;
        console << rendered.console;
        ASSERT_TRUE(write_page(output_dir_, note.path, *rendered.page));
        note.tags = std::move(rendered.tags);
    }

    std::string output(const std::string& name) {
        auto content = read_file(output_dir_ + name);
        EXPECT_TRUE(content) << name;
        return content.value_or("");
    }

    testing::TempDir temp_{"golden"};
    const std::string output_dir_ = temp_.dir();
};

TEST_F(GoldenTest, NotePageAndTagIndex) {
    Note taverne = read("Taverne.md");
    Note roi = read("Le Roi Noir.md");
    const BuildContext context{TagPattern(), SitePages(output_dir_, std::vector<std::string>{},
                                                       {"Taverne.html", "Le Roi Noir.html"})};

    std::ostringstream console;
    build(context, taverne, console);
    EXPECT_EQ(console.str(), "");
    build(context, roi, console);
    EXPECT_EQ(roi.tags, (std::vector<std::string>{"#pnj", "#lieu", "#Page", "#pnj"}));
    EXPECT_EQ(console.str(), "\x1B[91mFichier non cr\xC3\xA9\xC3\xA9 : " + output_dir_ +
                                 "/Crypte\x1B[0m\n"
                                 "-------1\n");
    ASSERT_TRUE(write_tags_page(build_tag_map({taverne, roi}), output_dir_));

    expect_golden("Le Roi Noir.html", output("Le Roi Noir.html"));
    expect_golden("Taverne.html", output("Taverne.html"));
    expect_golden("tags.html", output("tags.html"));
}

}  // namespace
}  // namespace skelda
