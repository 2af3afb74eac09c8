#include "notejdr/post.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "support/console_lines.hpp"
#include "support/temp_dir.hpp"
#include "template/template.hpp"
#include "types/file.hpp"
#include "types/utf8.hpp"

namespace skelda {
namespace {

struct PageNameCase {
    std::string path;
    std::string file_name;
    std::string page;
    std::string title;
};

TEST(PageNameTest, PageFileNamesAndTitles) {
    const PageNameCase cases[] = {
        {"/notes/Une aventure de Vastmoor.md", "Une aventure de Vastmoor.md",
         "Une aventure de Vastmoor.html", "Une aventure de Vastmoor"},
        {"/notes/PNJ/Grom.md", "Grom.md", "Grom.html", "Grom"},  // folders play no part
        {"Grom.md", "Grom.md", "Grom.html", "Grom"},
        {"/notes/notes.md.md", "notes.md.md", "notes.md.html", "notes"},
        {"/notes/a.mdx", "a.mdx", "a.html", "ax"},
        {"/notes/Lore", "Lore", "Lore.html", "Lore"},
        {"/notes/.md", ".md", ".md.html", ""},
        {"/notes/Plan.txt", "Plan.txt", "Plan.html", "Plan.txt"},
        {"/notes/Acte 1.2.md", "Acte 1.2.md", "Acte 1.2.html", "Acte 1.2"},
        {"/notes/fin.", "fin.", "fin.html", "fin."},
        {"/notes/x.md.y.md", "x.md.y.md", "x.md.y.html", "x.y"},
        // Raw bytes stay in the page name; the title comes from the replaced file name.
        {"/notes/Caf\xE9.md", "Caf\xEF\xBF\xBD.md", "Caf\xE9.html", "Caf\xEF\xBF\xBD"},
    };
    for (const PageNameCase& c : cases) {
        EXPECT_EQ(page_file_name(c.path), c.page) << c.path;
        EXPECT_EQ(page_title(Note{c.path, {}, "", c.file_name}), c.title) << c.path;
    }
}

// One note's road in a build over a temporary output directory: rendered with a context
// made as the build makes it, then written.
class NotePageTest : public ::testing::Test {
  protected:
    static Note note(std::string path, std::string content) {
        std::string name = to_utf8_lossy(path.substr(path.rfind('/') + 1));
        return Note{std::move(path), {}, std::move(content), std::move(name)};
    }

    // The context of a build into `output_dir` that writes the pages `written`.
    static BuildContext context(const std::string& output_dir,
                                const std::vector<std::string>& written = {}) {
        std::optional<std::vector<std::string>> listed;
        if (auto names = list_directory(output_dir))
            listed = std::move(*names);
        return BuildContext{TagPattern(), SitePages(output_dir, std::move(listed), written)};
    }

    // Renders `n` and writes its page into `output_dir`, the rendering's lines going to
    // console_; the result of the write.
    Result<void> build(const Note& n, const std::string& output_dir,
                       const std::vector<std::string>& written = {}) {
        const RenderedNote rendered = render_note(context(output_dir, written), n);
        console_ << rendered.console;
        EXPECT_TRUE(rendered.page) << n.content;
        return write_page(output_dir, n.path, rendered.page.value_or(""));
    }
    Result<void> build(const Note& n) { return build(n, dir_); }

    std::string page(const std::string& name) {
        auto content = read_file(dir_ + name);
        EXPECT_TRUE(content) << name;
        return content.value_or("");
    }

    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TempDir temp_{"post"};
    const std::string dir_ = temp_.dir();
    std::ostringstream console_;
};

TEST_F(NotePageTest, WritesThePageDirectlyIntoTheOutputDirectory) {
    ASSERT_TRUE(build(note("/notes/PNJ/Grom.md", "Bonjour")));
    // Without the final "/", a "/" is put between directory and name.
    std::string without_slash = dir_.substr(0, dir_.size() - 1);
    ASSERT_TRUE(build(note("/notes/Lieux/Taverne.md", "Salut"), without_slash));
    // A name that is not valid UTF-8 keeps its bytes in the page's name.
    ASSERT_TRUE(build(note("/notes/Caf\xE9.md", "Ouvert")));
    EXPECT_EQ(files(), (std::vector<std::string>{"Caf\xE9.html", "Grom.html", "Taverne.html"}));
    EXPECT_NE(page("Caf\xE9.html").find("<h1 class=\"post-title\">Caf\xEF\xBF\xBD</h1>"),
              std::string::npos);
    EXPECT_EQ(console_.str(), "");
}

TEST_F(NotePageTest, PlacesTitleTagsAndEmptyTableOfContents) {
    ASSERT_TRUE(build(note("/notes/Grom.md", "#pnj #Page #pnj\n\nBonjour")));
    std::string html = page("Grom.html");
    std::ostringstream unused;
    const std::string link = render(Tag{"#pnj"}, unused);
    ASSERT_EQ(link,
              "<a href=\"tags.html##pnj\" id=\"#pnj\" class=\"tag\" style=\"--tag-hue: 33\">"
              "#pnj</a>\n");
    EXPECT_NE(html.find("<h1 class=\"post-title\">Grom</h1>"), std::string::npos);
    // Two links for the repeated tag, nothing for #Page, nothing between the links.
    EXPECT_NE(html.find("<div class=\"tags\">\n                        " + link + link +
                        "\n                </div>"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("#Page"), std::string::npos);
    // No headings: the aside is still there, empty.
    EXPECT_NE(html.find("<aside class=\"post-toc\">\n                        \n"
                        "                </aside>"),
              std::string::npos)
        << html;
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n"));
    EXPECT_TRUE(html.ends_with("</html>\n"));
}

TEST_F(NotePageTest, NoteWithoutTagsHasAnEmptyTagBlock) {
    ASSERT_TRUE(build(note("/notes/Grom.md", "Bonjour")));
    EXPECT_NE(page("Grom.html")
                  .find("<div class=\"tags\">\n                        \n"
                        "                </div>"),
              std::string::npos);
}

TEST_F(NotePageTest, HeadingsFillTheTableOfContentsAndBodyPlaceholdersAreFilled) {
    ASSERT_TRUE(build(note("/notes/Grom.md", "# Le Roi\n\nVoir {{ title }}.\n\n## L'ombre\n")));
    std::string html = page("Grom.html");
    EXPECT_NE(html.find("<aside class=\"post-toc\">\n                        "
                        "<ul><li><a href='#Le-Roi'>Le Roi</a></li>"
                        "<ul><li><a href='#L\xE2\x80\x99ombre'>L\xE2\x80\x99ombre</a></li>\n"
                        "                </aside>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<h1 id='Le-Roi'>Le Roi</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>Voir Grom.</p>"), std::string::npos) << html;
}

TEST_F(NotePageTest, WikiLinksFindPagesTheBuildWritesBeforeTheyExist) {
    const std::string red_taverne =
        "\x1B[91mFichier non cr\xC3\xA9\xC3\xA9 : " + dir_ + "/Taverne\x1B[0m\n";
    Note grom = note("/notes/Grom.md", "Va [[Taverne]] puis[^1].\n");

    // Neither written by the build nor in the output directory: a red line, and the link
    // text without an anchor.
    ASSERT_TRUE(build(grom));
    EXPECT_EQ(console_.str(), red_taverne + "-------1\n");
    EXPECT_NE(page("Grom.html").find("<p>Va Taverne</a> puis"), std::string::npos)
        << page("Grom.html");

    // A page the build will write is found before it is written.
    console_.str("");
    ASSERT_TRUE(build(grom, dir_, {"Taverne.html"}));
    EXPECT_EQ(console_.str(), "-------1\n");
    EXPECT_NE(page("Grom.html")
                  .find("<p>Va <a href=\"Taverne.html\" class=\"popover-trigger\" "
                        "title=\"\">Taverne</a> puis"),
              std::string::npos)
        << page("Grom.html");
    EXPECT_EQ(files(), std::vector<std::string>{"Grom.html"});
}

TEST_F(NotePageTest, RebuildingReplacesThePageWhole) {
    Note grom = note("/notes/Grom.md", "Un texte assez long pour la premiere version.");
    ASSERT_TRUE(build(grom));
    std::string first = page("Grom.html");
    ASSERT_TRUE(build(grom));
    EXPECT_EQ(page("Grom.html"), first);

    // Same file name in another folder: the note built last owns the page.
    ASSERT_TRUE(build(note("/notes/Autre/Grom.md", "Court.")));
    EXPECT_NE(page("Grom.html").find("<p>Court.</p>"), std::string::npos);
    EXPECT_EQ(files(), std::vector<std::string>{"Grom.html"});
}

TEST_F(NotePageTest, MissingOutputDirectoryIsTheOperatingSystemsError) {
    auto result = build(note("/notes/Grom.md", "x"), dir_ + "absent/");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "No such file or directory (os error 2)");
    EXPECT_TRUE(files().empty());
}

TEST_F(NotePageTest, ReadOnlyOutputDirectoryGetsNothing) {
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    // Root writes anywhere, so the build runs in a child that gives up root first.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0)
                std::_Exit(3);
            auto result = build(note("/notes/Grom.md", "x"));
            std::cerr << (result ? "written" : result.error().message) << std::endl;
            std::_Exit(result ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "Permission denied \\(os error 13\\)");
    EXPECT_TRUE(files().empty());
}

TEST_F(NotePageTest, GameMasterNoteGivesNoPageAndIsRenderedOnlyUpToItsTag) {
    struct Case {
        std::string text;
        bool game_masters;
        std::vector<std::string> tags;  // for the game master's, those up to the text of "#MJ"
        std::string console;            // what the rendering printed
    };
    const std::string missing = testing::missing_page(dir_ + "/Absente") + "\n";
    const Case cases[] = {
        {"#MJ #pnj\n\nVoir [[Absente]] #lieu\n", true, {"#MJ", "#pnj"}, ""},
        {"Voir [[Absente]] #lieu\n\n#MJ\n\n[[Autre]] #apres\n", true, {"#lieu", "#MJ"}, missing},
        // Not the game master's: in a code span, in a longer tag, in a code block.
        {"`#MJ` et #MJeu [[Absente]]\n\n```\n#MJ\n```\n", false, {"#MJeu"}, missing},
    };
    const BuildContext build_context = context(dir_);
    for (const Case& c : cases) {
        const RenderedNote rendered = render_note(build_context, note("/notes/Secret.md", c.text));
        EXPECT_EQ(rendered.page.has_value(), !c.game_masters) << c.text;
        EXPECT_EQ(rendered.tags, c.tags) << c.text;
        EXPECT_EQ(rendered.console, c.console) << c.text;
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(NotePageTest, RenderingTheSameNoteAgainGivesTheSameResult) {
    const BuildContext build_context = context(dir_, {"Taverne.html"});
    const Note grom = note("/notes/Grom.md", "# Grom #pnj\n\n[[Taverne]] [[Absente]][^1]\n");
    const RenderedNote first = render_note(build_context, grom);
    const RenderedNote second = render_note(build_context, grom);
    EXPECT_EQ(first.page, second.page);
    EXPECT_EQ(first.tags, second.tags);
    EXPECT_EQ(first.console, second.console);
    EXPECT_TRUE(files().empty());  // rendering writes nothing
}

TEST_F(NotePageTest, FailedWriteKeepsTheEarlierPage) {
    ASSERT_TRUE(build(note("/notes/Grom.md", "Ancienne version.")));
    std::string earlier = page("Grom.html");
    // A file-size limit fails the write of the longer page as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = earlier.size() + 100;
    const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto result = build(note("/notes/Grom.md", "Nouvelle version. " + std::string(10000, 'x')));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "File too large (os error 27)");
    EXPECT_EQ(page("Grom.html"), earlier);
    EXPECT_EQ(files(), std::vector<std::string>{"Grom.html"});
}

}  // namespace
}  // namespace skelda
