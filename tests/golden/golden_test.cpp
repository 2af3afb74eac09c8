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
#include "tag_index/tag_index.hpp"
#include "types/file.hpp"

namespace skelda {
namespace {

const std::string GOLDEN_DIR = SKELDA_GOLDEN_DIR;

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Empty when equal; otherwise the first differing line of both texts with three lines of
// context around it.
std::string first_difference(const std::string& expected, const std::string& actual) {
    if (expected == actual)
        return {};
    std::vector<std::string> want = split_lines(expected), got = split_lines(actual);
    std::size_t line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line])
        ++line;
    std::ostringstream out;
    out << "first difference at line " << line + 1 << "\n";
    auto show = [&](const char* label, const std::vector<std::string>& lines) {
        out << label << ":\n";
        std::size_t from = line >= 3 ? line - 3 : 0;
        for (std::size_t i = from; i < std::min(lines.size(), line + 4); ++i)
            out << (i == line ? ">" : " ") << " " << i + 1 << " | " << lines[i] << "\n";
        if (line >= lines.size())
            out << "> (end of text; " << (expected.ends_with('\n') ? "" : "no ")
                << "final line break in the expected text)\n";
    };
    show("expected", want);
    show("actual", got);
    return out.str();
}

// Compares `actual` with the file expected/<name>, or rewrites that file when
// SKELDA_UPDATE_GOLDEN is set.
void expect_golden(const std::string& name, const std::string& actual) {
    std::string path = GOLDEN_DIR + "/expected/" + name;
    if (std::getenv("SKELDA_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(write_file(path, actual)) << path;
        return;
    }
    auto expected = read_file(path);
    ASSERT_TRUE(expected) << path << ": " << expected.error().message;
    if (std::string difference = first_difference(*expected, actual); !difference.empty())
        ADD_FAILURE() << name << " differs from " << path << "\n" << difference;
}

class GoldenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/skelda-golden-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        output_dir_ = std::string(pattern) + "/";
    }
    void TearDown() override { std::filesystem::remove_all(output_dir_); }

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

    std::string output_dir_;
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
