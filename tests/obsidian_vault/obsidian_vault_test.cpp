// The sample vault of notes kept in Obsidian, built whole in the obsidian style and compared
// with its reviewed pages: each page, the files of the site, and the console. The vault holds
// every construct of the style at least once (see docs/obsidian-notes.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "main/build.hpp"
#include "support/golden.hpp"
#include "support/lines.hpp"
#include "support/temp_dir.hpp"
#include "types/file.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

const std::string VAULT_DIR = SKELDA_VAULT_DIR;
const std::string EXPECTED_DIR = SKELDA_EXPECTED_DIR;

// Compares `actual` with expected/<name>, or rewrites that file when updating.
void expect_golden(const std::string& name, const std::string& actual) {
    const std::string mismatch = testing::golden_mismatch(EXPECTED_DIR + name, actual);
    EXPECT_TRUE(mismatch.empty()) << name << " " << mismatch;
}

// The names of the files the build wrote, sorted.
std::vector<std::string> written_files(const std::string& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// The console with the two folders of this run written as <vault>/ and <site>/, cut into one
// group per walked file (its first line and the lines that follow it), the groups sorted: the
// walk takes files in the order the file system lists them, which differs between machines.
std::string comparable_console(std::string console, const std::string& site_dir) {
    replace_all(console, VAULT_DIR, "<vault>/");
    replace_all(console, site_dir, "<site>/");
    std::vector<std::string> groups;
    for (const std::string& line : testing::split_lines(console)) {
        const bool starts_group = line.find("Building: ") != std::string::npos ||
                                  line.find("Skipped") != std::string::npos ||
                                  line.find("Copie image ") != std::string::npos;
        if (starts_group || groups.empty())
            groups.emplace_back();
        groups.back() += line + "\n";
    }
    std::ranges::sort(groups);
    std::string out;
    for (const std::string& group : groups)
        out += group;
    return out;
}

// The vault built once for all the tests below.
class ObsidianVault : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        site_ = new testing::TempDir("obsidian-vault");
        std::ostringstream console;
        auto built =
            run_build(BuildPaths{VAULT_DIR, site_->dir()}, console, 1, NotesStyle::Obsidian);
        built_ = built.has_value();
        if (!built)
            error_ = built.error().message;
        console_ = console.str();
        files_ = written_files(site_->path());
    }
    static void TearDownTestSuite() {
        delete site_;
        site_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(built_) << error_ << "\n" << console_; }

    static std::string page(const std::string& name) {
        auto content = read_file(site_->dir() + name);
        EXPECT_TRUE(content) << name;
        return content.value_or("");
    }
    static std::vector<std::string> pages() {
        std::vector<std::string> names;
        std::ranges::copy_if(files_, std::back_inserter(names),
                             [](const std::string& name) { return name.ends_with(".html"); });
        return names;
    }

    static inline testing::TempDir* site_ = nullptr;
    static inline bool built_ = false;
    static inline std::string error_;
    static inline std::string console_;
    static inline std::vector<std::string> files_;
};

// The tag index lists the notes of each tag in walk order: each tag's list is compared with
// its entries sorted.
std::string comparable_tag_index(const std::string& page) {
    std::string out;
    for (const std::string& line : testing::split_lines(page)) {
        const std::size_t open = line.find("<ul><li>"), close = line.rfind("</li></ul>");
        if (open == std::string::npos || close == std::string::npos || close < open) {
            out += line + "\n";
            continue;
        }
        std::vector<std::string> entries;
        const std::string items = line.substr(open + 8, close - open - 8);
        for (std::size_t from = 0;;) {
            const std::size_t end = items.find("</li><li>", from);
            entries.push_back(items.substr(from, end - from));
            if (end == std::string::npos)
                break;
            from = end + 9;
        }
        std::ranges::sort(entries);
        out += line.substr(0, open) + "<ul>";
        for (const std::string& entry : entries)
            out += "<li>" + entry + "</li>";
        out += line.substr(close + 5) + "\n";
    }
    return out;
}

TEST_F(ObsidianVault, BuildsIntoItsReviewedPages) {
    std::string listing;
    for (const std::string& name : files_)
        listing += name + "\n";
    if (testing::updating_golden_files()) {
        // Pages of an earlier review that the build no longer writes go too.
        for (const fs::directory_entry& entry : fs::directory_iterator(EXPECTED_DIR))
            if (entry.path().extension() == ".html")
                fs::remove(entry.path());
    }
    expect_golden("files.txt", listing);
    expect_golden("console.txt", comparable_console(console_, site_->dir()));
    for (const std::string& name : pages())
        expect_golden(name, name == "tags.html" ? comparable_tag_index(page(name)) : page(name));
}

// What the game master wrote for no player: comments, the text after {HIDE}, a #MJ note, a
// draft and an unpublished note, embeds of them included.
TEST_F(ObsidianVault, NoPrivateTextReachesAnyPage) {
    const std::vector<std::string> private_texts = {
        // In comments, inline and across blocks, tags and links with them.
        "cierges de suif humain",
        "#horreur",
        "ne doivent pas lire",
        "#indice",
        "nom de son frère",
        "commence à la Tour Grise",
        "#secret",
        // After {HIDE}.
        "Son frère est vivant",
        // The #MJ note, the draft and the unpublished note, and the draft's tag.
        "ancien dieu noyé",
        "navire fantôme",
        "jets truqués",
        "#brouillon",
    };
    for (const std::string& name : pages()) {
        const std::string html = page(name);
        for (const std::string& text : private_texts)
            EXPECT_EQ(html.find(text), std::string::npos) << name << " shows \"" << text << "\"";
    }
    for (const char* skipped : {"Secrets du MJ.html", "Idées.html", "Notes privées.html"})
        EXPECT_FALSE(std::ranges::binary_search(files_, std::string(skipped))) << skipped;
}

// The notes' text as the pages show it: no marker of the syntax left as text.
TEST_F(ObsidianVault, PagesShowNoRawMarker) {
    for (const std::string& name : pages()) {
        const std::string html = page(name);
        const std::size_t from = html.find("<article>"), to = html.find("</article>");
        if (from == std::string::npos || to == std::string::npos)
            continue;  // the tag index
        std::string article = html.substr(from, to - from);
        // Block ids live in id attributes and link anchors only.
        replace_all(article, "id=\"^", "id=\"");
        replace_all(article, "#^", "#");
        for (const char* marker :
             {"[!", "%%", "==", "^", "dv.", "TABLE ", "tag:#", "not done", "ad-",
              "title:", "tags:", "aliases", "publish:", "draft:", ".md\""})
            EXPECT_EQ(article.find(marker), std::string::npos)
                << name << " shows \"" << marker << "\"";
    }
}

}  // namespace
}  // namespace skelda
