/*
 * Runs the static site build on real folders and checks what it leaves behind: the pages, the
 * copied pictures, the console lines and the error. The in-process tests fill a Campaign, call its
 * build and read back the output directory and the captured console; the RealProgram tests check
 * exit status and both output streams too. Small helpers compose the expected page fragments and
 * file sets, so a change of the page format is followed up there. A folder's entries come in
 * whatever order the system lists them, so lines are compared as multisets, or against an order
 * read from the same folder. Tests that depend on file ownership do part or all of their work only
 * as root.
 */
#include "main/build.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main/constants.hpp"
#include "main/error_report.hpp"
#include "main/test_support.hpp"
#include "support/console_lines.hpp"
#include "support/lines.hpp"
#include "support/occurrences.hpp"
#include "support/ordinary_user.hpp"
#include "support/other_user.hpp"
#include "support/site_html.hpp"
#include "template/template.hpp"
#include "types/asset/embedded_assets.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// A multiset keeps repeated lines, so a line printed twice does not pass for one printed once.
std::multiset<std::string> as_set(const std::vector<std::string>& lines) {
    return {lines.begin(), lines.end()};
}

// Read from the asset table itself, so expected file sets stay right when an asset is added or
// renamed.
std::set<std::string> embedded_names() {
    std::set<std::string> names;
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS)
        names.insert(std::string(asset.file_name));
    return names;
}

// Takes its argument by value because merge fills it in place. A name that is both given and
// embedded stays there once, as a folder can hold just one file of that name.
std::set<std::string> with_embedded(std::set<std::string> names) {
    names.merge(embedded_names());
    return names;
}

// Title, tags and body are separate paragraphs: note_text("Taverne", "#lieu") gives "# Taverne",
// "#lieu" and "Du texte." with blank lines between them.
std::string note_text(const std::string& title, const std::string& tags,
                      const std::string& body = "Du texte.") {
    return "# " + title + "\n\n" + tags + "\n\n" + body + "\n";
}

// The title goes in unescaped, so pass it as the page shows it.
std::string post_title(const std::string& title) {
    return "<h1 class=\"post-title\">" + title + "</h1>";
}

// There is no space or newline around the item, so two items joined together match two entries
// that directly follow one another in the tag index.
std::string index_item(const std::string& page, const std::string& title) {
    return "<li><a href=\"" + page + "\">" + title + "</a></li>";
}

// A notes root (with its pictures folder) and an output directory in a temporary folder.
class Campaign {
  public:
    // The pictures folder is made here because the default style fails without one. The output
    // directory is left out, so that a test decides whether the build finds it or has to create
    // it. Others get the execute bit alone on the base folder: a build run as an ordinary user can
    // pass through to the notes, but can neither list the base nor create anything in it.
    Campaign() {
        fs::create_directories(notes + "images");
        fs::permissions(base.path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    // Creates the folders on the way, so a test can name a nested path directly. Also used to give
    // new content to a file that is already there.
    void note(const std::string& relative, const std::string& content) {
        fs::create_directories(fs::path(notes + relative).parent_path());
        write_text(notes + relative, content);
    }
    // The pictures folder lies inside the notes root, so a picture is written like a note, one
    // folder down.
    void picture(const std::string& relative, const std::string& content) {
        note("images/" + relative, content);
    }
    // Runs on as many threads as there are cores, so expectations must hold for any thread count.
    // Builds of one Campaign append to the same console, and lines() then returns the output of
    // them all.
    Result<void> build(NotesStyle style = NotesStyle::Skelda) {
        return run_build(BuildPaths{notes, out}, console, available_cores(), style);
    }
    std::vector<std::string> lines() const { return split_lines(console.str()); }
    // Looks at the top level alone, which is enough for a flat site; a subfolder would show up as
    // an unexpected name. The iterator throws if the output directory does not exist.
    std::set<std::string> output_files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(out))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string page(const std::string& name) const { return read_text(out + name); }

    // Must stay declared before notes and out: members are initialised in order of declaration and
    // both read it. It is also destroyed after them.
    TempDir base;
    // Both paths end with a slash, and the tests append file names to them directly.
    const std::string notes = base.dir() + "notes/";
    const std::string out = base.dir() + "out/";
    std::ostringstream console;
};

TEST(Build, FreshOutputDirectoryReceivesTheWholeSite) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md",
           note_text("Une aventure de Vastmoor", "#Page #campagne", "Bienvenue à Vastmoor."));
    c.note("Lieux/Taverne.md", note_text("Taverne", "#lieu #campagne"));
    c.picture("carte.png", "PNG-carte");
    c.picture("cartes/port.png", "PNG-port");
    // Makes sure the run below covers the creation of the directory too.
    ASSERT_FALSE(fs::exists(c.out));

    auto built = c.build();
    ASSERT_TRUE(built) << built.error().message;

    // The comparison is exact: the campaign note's own page name must be gone, since that page was
    // renamed to index.html.
    EXPECT_EQ(c.output_files(),
              with_embedded({"carte.png", "port.png", "Taverne.html", "index.html", "tags.html"}));
    // Comparing inside EXPECT_TRUE makes a mismatch print the asset's name rather than two whole
    // files.
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS)
        EXPECT_TRUE(c.page(std::string(asset.file_name)) == asset.content) << asset.file_name;
    // The picture came from images/cartes/, so this also shows that subfolders are flattened into
    // the output directory.
    EXPECT_EQ(c.page("port.png"), "PNG-port");
    EXPECT_NE(c.page("index.html").find(post_title("Une aventure de Vastmoor")), std::string::npos);
    EXPECT_NE(c.page("index.html").find("Bienvenue à Vastmoor."), std::string::npos);
    EXPECT_NE(c.page("Taverne.html").find(post_title("Taverne")), std::string::npos);

    std::string tags = c.page("tags.html");
    EXPECT_NE(tags.find(index_item("Taverne.html", "Taverne")), std::string::npos);
    // The campaign page is linked under the name the build gives it.
    EXPECT_NE(tags.find(index_item("index.html", "Une aventure de Vastmoor")), std::string::npos);

    // The pictures first, then one line per note, nothing at the end.
    std::vector<std::string> lines = c.lines();
    // Fatal, because the checks below index into the four lines.
    ASSERT_EQ(lines.size(), 4u) << c.console.str();
    // The two groups must come in this order, but inside a group the order depends on the folder
    // listing.
    EXPECT_EQ(as_set({lines[0], lines[1]}),
              as_set({copying(c.notes + "images/carte.png", c.out + "carte.png"),
                      copying(c.notes + "images/cartes/port.png", c.out + "port.png")}));
    EXPECT_EQ(as_set({lines[2], lines[3]}),
              as_set({building(c.notes + "Une aventure de Vastmoor.md"),
                      building(c.notes + "Lieux/Taverne.md")}));
}

TEST(Build, CreatedOutputDirectoryIsPrivateWhateverTheUmask) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    // With a umask of 0 the system takes no permission bits away, so the mode found below is the
    // one the build asked for. The umask belongs to the whole process and is put back before the
    // first ASSERT, which could leave the test early.
    mode_t saved = ::umask(0);
    auto first = c.build();
    auto second = c.build();  // the ownership check accepts what the first build made
    ::umask(saved);
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(second) << second.error().message;
    struct stat info {};
    ASSERT_EQ(::stat(c.out.c_str(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type. 0755 lets the owner write
    // and everyone else just read and enter.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

// The output directory is merged into, not emptied: files the build does not write survive, and
// files it does write are replaced in full.
TEST(Build, EarlierFilesStaySameNamedFilesAreReplaced) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    c.note("Taverne.md",
           note_text("Taverne", "#lieu", "La nouvelle taverne. [[Ancienne note]] [[Inconnue]]"));
    fs::create_directories(c.out);
    write_text(c.out + "Ancienne note.html", "page of a deleted note");
    // Far longer than the new page, so that writing over the file without truncating it would
    // leave a tail of x characters, which the search for "xxx" below would find.
    write_text(c.out + "Taverne.html", std::string(100000, 'x'));
    write_text(c.out + "index.html", "old index");
    write_text(c.out + "jdr.css", "old stylesheet");

    auto built = c.build();
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(c.page("Ancienne note.html"), "page of a deleted note");
    EXPECT_NE(c.page("Taverne.html").find("La nouvelle taverne."), std::string::npos);
    EXPECT_EQ(c.page("Taverne.html").find("xxx"), std::string::npos);
    // A page of an earlier build is found by a wiki link; no page, no link.
    EXPECT_NE(c.page("Taverne.html").find("<a href=\"Ancienne note.html\""), std::string::npos);
    EXPECT_EQ(c.page("Taverne.html").find("Inconnue.html"), std::string::npos);
    EXPECT_NE(c.page("index.html").find(post_title("Une aventure de Vastmoor")), std::string::npos);
    // Relies on the stylesheet being the first entry of the asset table; reordering the table
    // breaks this check.
    EXPECT_TRUE(c.page("jdr.css") == EMBEDDED_ASSETS[0].content);
    // The campaign page is moved to index.html, not copied, so its first name must not remain.
    EXPECT_FALSE(fs::exists(c.out + "Une aventure de Vastmoor.html"));
}

// The build ends by renaming the campaign page to index.html. If no such page was written or left
// by an earlier build, the rename fails with the system's "no such file" error, and the build
// returns that error.
TEST(Build, WithoutAPublishedCampaignNoteTheRenameFails) {
    struct Case {
        const char* name;
        // When true, the campaign note exists but carries the game master's tag. It then gets no
        // page, so the rename fails just as if the note were absent.
        bool campaign_note_for_gm;
    };
    for (Case row : {Case{"no campaign note", false}, Case{"campaign note for the GM", true}}) {
        SCOPED_TRACE(row.name);
        Campaign c;
        c.note("Taverne.md", note_text("Taverne", "#lieu"));
        if (row.campaign_note_for_gm)
            c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#MJ"));

        auto built = c.build();
        ASSERT_FALSE(built);
        std::ostringstream report;
        report << ErrorReport{built.error()};
        EXPECT_EQ(report.str(), "Error: No such file or directory (os error 2)\n");
        // The pages written before the failure stay. There is no tags.html, as the tag index is
        // written after the rename.
        EXPECT_EQ(c.output_files(), with_embedded({"Taverne.html"}));
        std::multiset<std::string> expected{building(c.notes + "Taverne.md")};
        if (row.campaign_note_for_gm)
            expected.insert(skipped(c.notes + "Une aventure de Vastmoor.md"));
        EXPECT_EQ(as_set(c.lines()), expected);
    }
}

// Each odd file here probes one rule of the walk: the extension is compared with its case, a name
// that is nothing but ".md" has no extension, links are not followed, and folders are entered
// whatever they are called.
TEST(Build, OnlyRegularFilesWithTheExactExtensionMdAreNotes) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    c.note("notes.MD", note_text("notes", "#lieu"));
    c.note("Notes.Md", note_text("Notes", "#lieu"));
    c.note("README.txt", "lisez-moi");
    c.note(".md", note_text("caché", "#lieu"));
    c.note("Lieux/Réel.md", note_text("Réel", "#lieu"));
    // If links were followed, the note Réel would be reached three times: directly, through this
    // file link and through the folder link below.
    fs::create_symlink(c.notes + "Lieux/Réel.md", c.notes + "lien.md");
    fs::create_directory_symlink(c.notes + "Lieux", c.notes + "Raccourci");
    c.note("archive.md/Vieux.md", note_text("Vieux", "#archive"));
    c.note(".cache/Caché.md", note_text("Caché", "#lieu"));      // hidden folders are entered too
    c.note("images/Légende.md", note_text("Légende", "#lieu"));  // and the pictures folder
    // The byte E9 is "é" in Latin-1 but is not valid UTF-8 on its own. Linux file names are plain
    // bytes, so the build has to cope with such a name.
    c.note(std::string("caf\xe9.md"), note_text("café", "#lieu"));

    auto built = c.build();
    ASSERT_TRUE(built) << built.error().message;
    std::string odd_name = "caf\xEF\xBF\xBD.md";  // invalid UTF-8 shown as U+FFFD
    // The whole console is compared, so a rejected file must leave no line at all. Légende.md
    // appears twice: copied because it lies in the pictures folder, and built because it is a
    // note.
    EXPECT_EQ(
        as_set(c.lines()),
        as_set({building(c.notes + "Une aventure de Vastmoor.md"),
                building(c.notes + "Lieux/Réel.md"), building(c.notes + "archive.md/Vieux.md"),
                building(c.notes + ".cache/Caché.md"), building(c.notes + "images/Légende.md"),
                building(c.notes + odd_name),
                copying(c.notes + "images/Légende.md", c.out + "Légende.md")}));
    // The replacement character is for display alone: the page keeps the raw byte of the note's
    // name, caf\xe9.md becoming caf\xe9.html.
    EXPECT_EQ(c.output_files(),
              with_embedded({"index.html", "tags.html", "Réel.html", "Vieux.html", "Caché.html",
                             "Légende.html", "Légende.md", "caf\xe9.html"}));
}

// Checks the filter by itself. The paths under "a/" do not exist, so a name with the right
// extension is accepted without the file being there; an existing folder is accepted under any
// name, since the walk has to go into it.
TEST(Build, NoteCandidates) {
    TempDir dir;
    fs::create_directory(dir.path() + "/archive.md");
    fs::create_directory(dir.path() + "/dossier");
    fs::create_directory_symlink(dir.path() + "/dossier", dir.path() + "/lien");
    struct Case {
        std::string path;
        bool candidate;
    };
    // The last extension decides: "notes.md.md" and "Acte 1.2.md" pass, while "x.md.bak" and
    // "x.md." do not. A leading dot does not start an extension, so ".md" fails, but ".cache.md"
    // still ends in one.
    const Case cases[] = {
        {"a/Grom.md", true},
        {"a/notes.md.md", true},
        {"a/Acte 1.2.md", true},
        {"a/notes.MD", false},
        {"a/notes.Md", false},
        {"a/README.txt", false},
        {"a/.md", false},
        {"a/..", false},
        {"a/Lore", false},
        {"a/x.md.bak", false},
        {"a/x.md.", false},
        {"a/.cache.md", true},
        {dir.path() + "/dossier", true},
        {dir.path() + "/lien", true},  // links followed
        {dir.path() + "/archive.md", true},
        {dir.path() + "/absent", false},
    };
    for (const Case& row : cases)
        EXPECT_EQ(is_note_candidate(row.path), row.candidate) << row.path;
}

TEST(Build, GameMasterNoteIsSkippedAndNeverIndexed) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    c.note("PNJ/Grom.md", note_text("Grom", "#pnj"));
    // Carries a tag no other note has, so that a leak of its tags into the index can be told apart
    // from the tags of published notes.
    c.note("PNJ/Traître.md", note_text("Traître", "#pnj #secret #MJ"));

    auto built = c.build();
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(as_set(c.lines()),
              as_set({building(c.notes + "Une aventure de Vastmoor.md"),
                      building(c.notes + "PNJ/Grom.md"), skipped(c.notes + "PNJ/Traître.md")}));
    EXPECT_FALSE(fs::exists(c.out + "Traître.html"));
    // The skipped note must leave no trace in the index: neither its title, nor its own tag, nor
    // the tag that marks it.
    std::string tags = c.page("tags.html");
    EXPECT_NE(tags.find(index_item("Grom.html", "Grom")), std::string::npos);
    EXPECT_EQ(tags.find("Traître"), std::string::npos);
    EXPECT_EQ(tags.find("#secret"), std::string::npos);
    EXPECT_EQ(tags.find("#MJ"), std::string::npos);
}

TEST(Build, TheNotesStyleReadsEveryNoteOfTheBuild) {
    // The same campaign in each style: the syntax of notes kept in Obsidian is read only in
    // its style, where a comment joins "#M" and "J" into the game master's tag.
    for (const NotesStyle style : {NotesStyle::Skelda, NotesStyle::Obsidian}) {
        // Doubles as the expected value below, so one EXPECT_EQ demands the effect in one style
        // and its absence in the other.
        const bool obsidian = style == NotesStyle::Obsidian;
        Campaign c;
        c.note("Une aventure de Vastmoor.md", "Le ==port== %%secret%% de Brume.\n");
        c.note("Traître.md", "Le traître #M%%ici%%J.\n");

        auto built = c.build(style);
        ASSERT_TRUE(built) << built.error().message;
        const std::string index = c.page("index.html");
        // In the default style the marks are ordinary text: no highlight is made, and the word
        // between the percent signs stays on the page.
        EXPECT_EQ(index.find("<mark>port</mark>") != std::string::npos, obsidian);
        EXPECT_EQ(index.find("secret") == std::string::npos, obsidian);
        // Joined to "#MJ", the tag keeps the note off the site; read as plain text it leaves an
        // ordinary note with a page.
        EXPECT_EQ(fs::exists(c.out + "Traître.html"), !obsidian);
        const std::string traitor = c.notes + "Traître.md";
        EXPECT_EQ(as_set(c.lines()), as_set({building(c.notes + "Une aventure de Vastmoor.md"),
                                             obsidian ? skipped(traitor) : building(traitor)}));
    }
}

TEST(Build, NoPublishedNoteStillWritesAnEmptyTagIndex) {
    // Only a game-master note, and a campaign page left by an earlier build.
    Campaign c;
    c.note("Secret.md", note_text("Secret", "#MJ"));
    fs::create_directories(c.out);
    // Gives the final rename something to move. Without it the build would fail there and not
    // reach the tag index.
    write_text(c.out + "Une aventure de Vastmoor.html", "earlier campaign page");

    auto built = c.build();
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(c.page("index.html"), "earlier campaign page");
    EXPECT_NE(c.page("tags.html").find("<div id=tagpage></div>"), std::string::npos);
    // The earlier page is renamed without a word; the skipped note is the whole output.
    EXPECT_EQ(c.lines(), std::vector<std::string>{skipped(c.notes + "Secret.md")});
}

// Both notes want the page Taverne.html. Which one comes later depends on the folder listing, so
// the test reads the order from the console and expects the text of the note printed last.
TEST(Build, TwoNotesWithOneFileNameTheLaterPageWins) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    c.note("Lieux/Taverne.md", note_text("Taverne", "#lieu", "La taverne des lieux."));
    c.note("Archives/Taverne.md", note_text("Taverne", "#lieu", "La taverne des archives."));

    auto built = c.build();
    ASSERT_TRUE(built) << built.error().message;
    std::string printed = c.console.str();
    size_t lieux = printed.find(building(c.notes + "Lieux/Taverne.md"));
    size_t archives = printed.find(building(c.notes + "Archives/Taverne.md"));
    ASSERT_NE(lieux, std::string::npos);
    ASSERT_NE(archives, std::string::npos);
    EXPECT_NE(c.page("Taverne.html")
                  .find(lieux > archives ? "La taverne des lieux." : "La taverne des archives."),
              std::string::npos);
    // Both stand in the tag index, with the one page as target.
    std::string tags = c.page("tags.html");
    std::string item = index_item("Taverne.html", "Taverne");
    // The entries must stand side by side, so finding the pair proves that neither note was
    // dropped.
    EXPECT_NE(tags.find(item + item), std::string::npos);
}

// The notes below `dir` in the order of the walk: depth first, each folder's entries in
// the order the system lists them.
std::vector<std::string> walk_order(const std::string& dir) {
    // The path must end with a slash, because entry names are appended to it as they are.
    std::vector<std::string> notes;
    for (const std::string& name : listing(dir)) {
        const std::string path = dir + name;
        // symlink_status looks at the link itself, so a link to a folder is not entered, in line
        // with the build's own walk.
        if (fs::is_directory(fs::symlink_status(path))) {
            for (std::string& inner : walk_order(path + "/"))
                notes.push_back(std::move(inner));
        } else if (name.ends_with(".md")) {
            notes.push_back(path);
        }
    }
    return notes;
}

// The page of a note as the build writes it, from its expected body, tags and title.
std::string note_page(const std::string& body, const std::vector<std::string>& tags,
                      const std::string& title) {
    // render needs a stream to write to; what lands in it is not checked here.
    std::ostringstream unused;
    std::string tag_links;
    for (const std::string& tag : tags)
        tag_links += render(Tag{tag}, unused);
    // The table of contents is a default one, which fits the notes compared this way: none of them
    // has a heading.
    return render_post_page(Post{body, tag_links, title, render(Toc{}, unused)});
}

// Compares whole pages and the whole console in order, so an additional message, a missing link or
// a change in line order fails the test.
TEST(Build, LinksSeeEveryPageOfTheBuildAndReplacedPagesAreNamed) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", "Voir [[Grom]], [[index]] et [[tags]].\n");
    c.note("PNJ/Grom.md",
           "Voir [[Taverne]], [[Grom]], [[Secret]], [[Ancienne]], [[Absente]] et "
           "[[Une aventure de Vastmoor]].\n\n#pnj\n");
    c.note("Lieux/Taverne.md", "La taverne. [[Grom]]\n\n#lieu\n");
    c.note("Archives/Taverne.md", "La vieille taverne. [[Grom]]\n\n#lieu\n");
    // Links to a missing page as Grom.md does, but as a skipped note it must not cause a message
    // about it.
    c.note("Secret.md", "#MJ [[Grom]] [[Absente]]\n");
    c.note("index.md", "Un index.\n");
    c.note("tags.md", "Des tags.\n");
    fs::create_directories(c.out);
    write_text(c.out + "Ancienne.html", "page d'une note supprimée");

    auto built = c.build();
    ASSERT_TRUE(built) << built.error().message;

    // Each note's lines in walk order; the first of the two Taverne notes, index.md and
    // tags.md are told that their page will be replaced.
    const std::vector<std::string> order = walk_order(c.notes);
    // Seven notes were written above. The count guards the expectations below against a walk that
    // misses or adds one.
    ASSERT_EQ(order.size(), 7u);
    const std::string first_taverne =
        *std::find_if(order.begin(), order.end(),
                      [](const std::string& path) { return path.ends_with("/Taverne.md"); });
    std::vector<std::string> expected;
    for (const std::string& path : order) {
        // A skipped note gets its one line and no messages about its links.
        if (path.ends_with("/Secret.md")) {
            expected.push_back(skipped(path));
            continue;
        }
        expected.push_back(building(path));
        // The page name comes from the file name without its last extension. The campaign note
        // yields its own long name here, not index.html, so it is not reported as replaced.
        const std::string page = fs::path(path).stem().string() + ".html";
        // The output path already ends with a slash and the message adds another, so the expected
        // text holds two in a row. The comparison is exact and needs both.
        if (path == first_taverne || page == "index.html" || page == "tags.html")
            expected.push_back(red("Page écrasée : " + c.out + "/" + page + " (" + path + ")"));
        // The messages follow the order of the links in the text, Secret before Absente, and give
        // the target without ".html". The link to Ancienne yields none, because its page exists
        // from before.
        if (path.ends_with("/Grom.md")) {
            expected.push_back(red("Fichier non créé : " + c.out + "/Secret"));
            expected.push_back(red("Fichier non créé : " + c.out + "/Absente"));
        }
    }
    // Compared in order and not as a set: the lines must follow the walk even though the build
    // runs on several threads.
    EXPECT_EQ(c.lines(), expected);

    EXPECT_EQ(c.output_files(), with_embedded({"Ancienne.html", "Grom.html", "Taverne.html",
                                               "index.html", "tags.html"}));
    // Forward, backward, to itself, to the campaign page (as index.html) and to a page an
    // earlier build left: popover links; to a game master's note and to nothing: text.
    EXPECT_EQ(
        c.page("Grom.html"),
        note_page("<p>Voir " + popover_link("Taverne.html", "Taverne") + ", " +
                      popover_link("Grom.html", "Grom") + ", Secret</a>, " +
                      popover_link("Ancienne.html", "Ancienne") + ", Absente</a> et " +
                      popover_link("index.html", "Une aventure de Vastmoor") + ".</p>\n<p></p>\n",
                  {"#pnj"}, "Grom"));
    // The later Taverne note's page is the one left; the rename and the tag index, which
    // the build writes at its end, are found too.
    const std::string later_taverne =
        first_taverne.ends_with("Lieux/Taverne.md") ? "La vieille taverne. " : "La taverne. ";
    // The paragraph that held the tag remains as an empty one: the tag itself leaves the body and
    // is shown in the page's list of tags.
    EXPECT_EQ(
        c.page("Taverne.html"),
        note_page("<p>" + later_taverne + popover_link("Grom.html", "Grom") + "</p>\n<p></p>\n",
                  {"#lieu"}, "Taverne"));
    // The link to index leads to this very page, since the rename puts the campaign page over the
    // one made from index.md. The note has no tags, so no empty paragraph follows the text.
    EXPECT_EQ(c.page("index.html"),
              note_page("<p>Voir " + popover_link("Grom.html", "Grom") + ", " +
                            popover_link("index.html", "index") + " et " +
                            popover_link("tags.html", "tags") + ".</p>\n",
                        {}, "Une aventure de Vastmoor"));
    EXPECT_EQ(c.page("Ancienne.html"), "page d'une note supprimée");
    // Both Taverne notes stand in the tag index, with the one page as target.
    const std::string item = index_item("Taverne.html", "Taverne");
    EXPECT_NE(c.page("tags.html").find(item + item), std::string::npos);
}

TEST(Build, PagesReplacedOnlyWhenTheBuildGoesOnToReplaceThem) {
    // Without a campaign page the build stops before the rename and the tag index: index.md
    // and tags.md keep their pages, so nothing is said about them, and links to index and
    // tags find those notes' pages.
    Campaign c;
    c.note("index.md", "Vers [[tags]].\n");
    c.note("tags.md", "Vers [[index]].\n");
    auto built = c.build();
    ASSERT_FALSE(built);
    EXPECT_EQ(as_set(c.lines()),
              as_set({building(c.notes + "index.md"), building(c.notes + "tags.md")}));
    // These two are the notes' own pages, not the build's index and tag index, which it did not
    // get to write.
    EXPECT_EQ(c.output_files(), with_embedded({"index.html", "tags.html"}));
    EXPECT_EQ(c.page("index.html"),
              note_page("<p>Vers " + popover_link("tags.html", "tags") + ".</p>\n", {}, "index"));

    // A campaign page left by an earlier build is renamed too: index.md is told.
    Campaign left;
    left.note("index.md", "Un index.\n");
    fs::create_directories(left.out);
    write_text(left.out + "Une aventure de Vastmoor.html", "earlier campaign page");
    ASSERT_TRUE(left.build());
    // A single note, so the order is fixed: its building line, then the notice about its page.
    EXPECT_EQ(left.lines(),
              (std::vector<std::string>{
                  building(left.notes + "index.md"),
                  red("Page écrasée : " + left.out + "/index.html (" + left.notes + "index.md)")}));
    // The rename replaced the page just written for index.md.
    EXPECT_EQ(left.page("index.html"), "earlier campaign page");
}

TEST(Build, NoteThatIsNotUtf8StopsTheBuildAfterTheEarlierPages) {
    Campaign c;
    // Both files are created empty first, because the listing order is known only once they exist.
    // Their content is then chosen by position.
    c.note("Lieux/premier.md", "");
    c.note("Lieux/second.md", "");
    // The walk takes a folder's entries in listing order: the first becomes a good note,
    // the second a note that is not UTF-8.
    std::vector<std::string> order = listing(c.notes + "Lieux");
    ASSERT_EQ(order.size(), 2u);
    c.note("Lieux/" + order[0], note_text("Bon", "#lieu"));
    c.note("Lieux/" + order[1], "# Mauvais\n\nCaf\xe9 cr\xe8me\n");
    // Whether the walk meets this note before or after the folder Lieux is unknown, so nothing
    // below depends on its page or its line.
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));

    auto built = c.build();
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, "stream did not contain valid UTF-8");
    // Drops the three characters of ".md", so "premier.md" gives "premier.html". The page is named
    // after the file, not after the title "Bon".
    std::string good_page = order[0].substr(0, order[0].size() - 3) + ".html";
    EXPECT_TRUE(fs::exists(c.out + good_page));
    EXPECT_EQ(c.console.str().find(order[1]), std::string::npos);  // no line for it
    EXPECT_NE(c.console.str().find(building(c.notes + "Lieux/" + order[0])), std::string::npos);
    // Both are written at the end of the build, which the faulty note keeps it from reaching.
    EXPECT_FALSE(fs::exists(c.out + "tags.html"));
    EXPECT_FALSE(fs::exists(c.out + "index.html"));
}

TEST(Build, PicturesAreCopiedFlatAfterTheEmbeddedFiles) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    // Shares its name with an embedded file; since pictures are copied afterwards, the picture is
    // the one that stays.
    c.picture("jdr.css", "a picture named like the stylesheet");
    c.picture("a/carte.png", "A");
    c.picture("b/carte.png", "B");
    fs::create_directories(c.base.dir() + "ailleurs");
    write_text(c.base.dir() + "ailleurs/secret.png", "S");
    write_text(c.notes + "vrai.png", "PIXELS");
    // A link to a file is followed and its content copied, whereas a link to a folder, as on the
    // next line, is not entered.
    fs::create_symlink(c.notes + "vrai.png", c.notes + "images/lien.png");
    fs::create_directory_symlink(c.base.dir() + "ailleurs", c.notes + "images/dossier");

    auto built = c.build();
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(c.page("jdr.css"), "a picture named like the stylesheet");
    EXPECT_EQ(c.page("lien.png"), "PIXELS");
    // The site must hold a real file, as a link would point back into the notes.
    EXPECT_FALSE(fs::is_symlink(c.out + "lien.png"));
    EXPECT_FALSE(fs::exists(c.out + "secret.png"));
    std::string printed = c.console.str();
    size_t a = printed.find(c.notes + "images/a/carte.png");
    size_t b = printed.find(c.notes + "images/b/carte.png");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    // Both pictures flatten to carte.png and the later copy wins. If a/ is printed first, the
    // content is that of b/, and the reverse.
    EXPECT_EQ(c.page("carte.png"), a < b ? "B" : "A");
    // vrai.png is missing on purpose: it lies outside the pictures folder, and the default style
    // copies from that folder alone.
    EXPECT_EQ(c.output_files(),
              with_embedded({"index.html", "tags.html", "carte.png", "lien.png"}));
    std::vector<std::string> lines = c.lines();
    // Four copies (jdr.css, the two carte.png and lien.png) and one note. The linked folder adds
    // no line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.back(), building(c.notes + "Une aventure de Vastmoor.md"));
}

// An empty pictures folder is no error, unlike a missing one.
TEST(Build, EmptyPicturesFolderPrintsNothing) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    ASSERT_TRUE(c.build());
    EXPECT_EQ(c.lines(),
              std::vector<std::string>{building(c.notes + "Une aventure de Vastmoor.md")});
}

TEST(Build, MissingPicturesFolderStopsBeforeAnyNote) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    fs::remove(c.notes + "images");

    auto built = c.build();
    ASSERT_FALSE(built);
    std::ostringstream report;
    report << ErrorReport{built.error()};
    // The report names the folder with its trailing slash and then repeats the system's error as
    // the cause. The text is compared to the last newline.
    EXPECT_EQ(report.str(), "Error: IO error for operation on " + c.notes +
                                "images/: No such file or directory (os error 2)\n"
                                "\n"
                                "Caused by:\n"
                                "    No such file or directory (os error 2)\n");
    EXPECT_EQ(c.console.str(), "");
    // The embedded files are written before the pictures are looked for, so they are there
    // although the build failed.
    EXPECT_EQ(c.output_files(), embedded_names());
}

// Runs the build in a child process with an ordinary user's identity (root reads every
// folder, whatever its permissions). Returns the error message, or "ok", then the console.
std::string build_as_ordinary_user(const BuildPaths& paths) {
    // Memory is not shared with the child process, so the console has to be a stream of its own,
    // and its text comes back as part of the returned string.
    return run_as_ordinary_user([&] {
        std::ostringstream console;
        auto built = run_build(paths, console);
        return (built ? std::string("ok") : built.error().message) + "\n" + console.str();
    });
}

TEST(Build, UnreadableFolderIsSkippedSilently) {
    Campaign c;
    c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    c.note("Lieux/Taverne.md", note_text("Taverne", "#lieu"));
    c.note("Verrou/Caché.md", note_text("Caché", "#lieu"));
    fs::permissions(c.notes + "Verrou", fs::perms::none);
    // Made in advance because an ordinary user cannot create it: the base folder gives others no
    // right to write. As root the test also hands it over to the user who will run the build,
    // since the build refuses a directory owned by someone else.
    fs::create_directories(c.out);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(c.out.c_str(), NOBODY, NOBODY), 0);
    }

    std::string result = build_as_ordinary_user(BuildPaths{c.notes, c.out});
    // Done before any check can end the test, so that the temporary folder can be emptied again.
    fs::permissions(c.notes + "Verrou", fs::perms::owner_all);
    std::vector<std::string> lines = split_lines(result);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ok") << result;
    // The first line is the outcome, so the console starts at the second.
    EXPECT_EQ(as_set({lines.begin() + 1, lines.end()}),
              as_set({building(c.notes + "Une aventure de Vastmoor.md"),
                      building(c.notes + "Lieux/Taverne.md")}));
    EXPECT_EQ(c.output_files(), with_embedded({"index.html", "tags.html", "Taverne.html"}));
}

// A directory is refused if it belongs to another user, if everyone can write to it, or if it is
// reached through a link where either the link or its target is someone else's.
TEST(Build, ForeignOutputDirectoryIsRefusedBeforeAnythingIsWritten) {
    bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        bool needs_root;
        // Receives the output path without its final slash, and a second, empty folder that the
        // link cases point to. An ASSERT inside ends this function alone, not the test.
        std::function<void(const std::string& out, const std::string& elsewhere)> plant;
    };
    const Case cases[] = {
        {"owned by another user", true,
         [](const std::string& out, const std::string&) {
             fs::create_directory(out);
             ASSERT_EQ(::chown(out.c_str(), NOBODY, NOBODY), 0);
         }},
        {"writable by everyone", false,
         [](const std::string& out, const std::string&) {
             fs::create_directory(out);
             // The directory belongs to the user running the test here, so its permissions are the
             // one reason for refusal.
             fs::permissions(out, fs::perms::all);
         }},
        {"a link of another user to our own folder", true,
         [](const std::string& out, const std::string& elsewhere) {
             fs::create_directory_symlink(elsewhere, out);
             // lchown changes the owner of the link itself; chown would follow it and give away
             // the folder behind.
             ASSERT_EQ(::lchown(out.c_str(), NOBODY, NOBODY), 0);
         }},
        {"our link to another user's folder", true,
         [](const std::string& out, const std::string& elsewhere) {
             // Here the folder changes hands while the link stays ours, so checking the link's
             // owner alone would not be enough.
             ASSERT_EQ(::chown(elsewhere.c_str(), NOBODY, NOBODY), 0);
             fs::create_directory_symlink(elsewhere, out);
         }},
    };
    for (const Case& row : cases) {
        if (row.needs_root && !root)
            continue;
        SCOPED_TRACE(row.name);
        Campaign c;
        c.note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
        c.picture("carte.png", "A");
        // With a trailing slash the path would mean the folder behind the link, and the link
        // itself could not be created or given away under that name.
        const std::string out_entry = c.out.substr(0, c.out.size() - 1);
        const std::string elsewhere = c.base.dir() + "ailleurs";
        fs::create_directory(elsewhere);
        row.plant(out_entry, elsewhere);

        auto built = c.build();
        ASSERT_FALSE(built);
        EXPECT_NE(built.error().message.find(out_entry), std::string::npos)
            << built.error().message;
        EXPECT_EQ(c.console.str(), "");
        // Not even the embedded files may be written, so the check has to come first in the build.
        // For the link cases is_empty follows the link and looks into the other folder.
        EXPECT_TRUE(fs::is_empty(c.out));
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
    // The skip is declared after the loop, so the case that needs no root has already been
    // checked.
    if (!root)
        GTEST_SKIP() << "only root can give a folder to another user; those cases not run";
}

// Repeats the main path through the program itself, which adds the exit status and the split
// between standard output and standard error.
TEST_F(RealProgram, BuildsTheSiteIntoTheOutputDirectory) {
    note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    note("PNJ/Grom.md", note_text("Grom", "#pnj"));
    note("Secret.md", note_text("Secret", "#MJ"));
    note("images/carte.png", "PNG");

    testing::ProgramRun run = build();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines = split_lines(run.out);
    // One picture and three notes, the skipped one included.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    // Pictures are copied before notes are built, and there is one picture, so the first line is
    // known exactly.
    EXPECT_EQ(lines[0], copying(root_ + "images/carte.png", out_ + "carte.png"));
    EXPECT_EQ(as_set({lines.begin() + 1, lines.end()}),
              as_set({building(root_ + "Une aventure de Vastmoor.md"),
                      building(root_ + "PNJ/Grom.md"), skipped(root_ + "Secret.md")}));
    EXPECT_EQ(output_files(), with_embedded({"carte.png", "Grom.html", "index.html", "tags.html"}));
    EXPECT_NE(read_text(out_ + "index.html").find(post_title("Une aventure de Vastmoor")),
              std::string::npos);
    EXPECT_NE(read_text(out_ + "tags.html").find(index_item("Grom.html", "Grom")),
              std::string::npos);
}

// The failure of the final rename as a caller sees it: status 1, the error on standard error, and
// progress lines still on standard output.
TEST_F(RealProgram, MissingCampaignNoteFailsWithStatusOne) {
    note("PNJ/Grom.md", note_text("Grom", "#pnj"));

    testing::ProgramRun run = build();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, building(root_ + "PNJ/Grom.md") + "\n");
    EXPECT_EQ(run.err, "Error: No such file or directory (os error 2)\n");
    EXPECT_EQ(output_files(), with_embedded({"Grom.html"}));
}

TEST_F(RealProgram, RefusesAnOutputDirectoryOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    note("Une aventure de Vastmoor.md", note_text("Une aventure de Vastmoor", "#Page"));
    // Mode 0755 gives others no write permission, so ownership remains the sole reason for the
    // refusal.
    ASSERT_EQ(::mkdir(entry_.c_str(), 0755), 0);
    ASSERT_EQ(::chown(entry_.c_str(), NOBODY, NOBODY), 0);

    testing::ProgramRun run = build();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Just the start is fixed: the message must open with the path, and the wording of the reason
    // is left free.
    EXPECT_TRUE(run.err.starts_with("Error: " + out_)) << run.err;
    EXPECT_TRUE(output_files().empty());
}

TEST(Build, ObsidianVaultNotesOfOneNameFrontMatterAndLinksToNotes) {
    // Two notes "places" in two folders, both published under distinct names; notes kept
    // private by their front matter; links by name, alias, path and Markdown address.
    Campaign c;
    // The front matter gives the tag without a number sign. The links then go by name, by path
    // with a heading, by alias, by encoded Markdown address and to a note that is not published.
    c.note("Une aventure de Vastmoor.md",
           "---\ntags: [campagne]\n---\n[[places]] [[Lieux/places#Les quais]] [[Brume]] "
           "[le port](Lieux/Port%20Brume.md) [[Brouillon]]\n");
    // Its link to "places" must lead to this note itself, while the same link in the campaign note
    // leads to the one in Faerûn.
    c.note("Lieux/places.md", "## Les quais\n\n#lieu [[places]]\n");
    c.note("Faerûn/places.md", "#lieu\n");
    c.note("Lieux/Port Brume.md", "---\naliases: [Brume]\n---\nLe port.\n");
    c.note("Brouillon.md", "---\ndraft: true\n---\nSecret.\n");
    c.note("Cachée.md", "---\npublish: false\ntags: [cache]\n---\nSecret.\n");

    auto built = c.build(NotesStyle::Obsidian);
    ASSERT_TRUE(built) << built.error().message;
    // Six notes give six lines. The seventh reports the campaign note's link to Brouillon, which
    // exists as a note but gets no page.
    EXPECT_EQ(as_set(c.lines()),
              as_set({building(c.notes + "Une aventure de Vastmoor.md"),
                      building(c.notes + "Lieux/places.md"), building(c.notes + "Faerûn/places.md"),
                      building(c.notes + "Lieux/Port Brume.md"), skipped(c.notes + "Brouillon.md"),
                      skipped(c.notes + "Cachée.md"), missing_page(c.out + "/Brouillon")}));
    // The two notes called places must not overwrite one another: the one in Faerûn keeps the
    // plain name and the other gets its folder in parentheses.
    EXPECT_EQ(c.output_files(), with_embedded({"index.html", "tags.html", "places.html",
                                               "places (Lieux).html", "Port Brume.html"}));
    const std::string index = c.page("index.html");
    // The heading "Les quais" becomes the anchor "Les-quais", and a link without a text of its own
    // shows path and heading with an escaped greater-than sign between them. The alias is shown as
    // written, although the page is Port Brume.html.
    for (const std::string& link :
         {popover_link("places.html", "places"),
          popover_link("places (Lieux).html#Les-quais", "Lieux/places &gt; Les quais"),
          popover_link("Port Brume.html", "Brume"), popover_link("Port Brume.html", "le port")})
        EXPECT_NE(index.find(link), std::string::npos) << link;
    EXPECT_EQ(index.find("aliases"), std::string::npos);
    EXPECT_NE(c.page("places (Lieux).html").find(popover_link("places (Lieux).html", "places")),
              std::string::npos);
    const std::string tags = c.page("tags.html");
    // The campaign note is listed although its tag stands in the front matter alone, and the
    // second places note carries its folder in the label too.
    for (const std::string& item :
         {index_item("index.html", "Une aventure de Vastmoor"), index_item("places.html", "places"),
          index_item("places (Lieux).html", "places (Lieux)")})
        EXPECT_NE(tags.find(item), std::string::npos) << item;
    // The tag belongs to a note kept private by "publish: false", so it must not be listed either.
    EXPECT_EQ(tags.find("cache"), std::string::npos);
    EXPECT_EQ(tags.find("Brouillon"), std::string::npos);
}

TEST(Build, ObsidianVaultWithoutPicturesFolderShowsPicturesKeptBesideTheNotes) {
    // A vault keeps its pictures where Obsidian put them, with no pictures folder, and may
    // name them in another case.
    Campaign c;
    fs::remove(c.notes + "images");
    // The first link adds a width after the bar; the second writes regles.pdf in capitals.
    c.note("Une aventure de Vastmoor.md", "![[Grom portrait.png|200]] ![[REGLES.pdf]]\n");
    c.note("Assets/Grom portrait.png", "PNG");
    c.note("Règles/regles.pdf", "PDF");

    auto built = c.build(NotesStyle::Obsidian);
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(c.output_files(),
              with_embedded({"index.html", "tags.html", "Grom portrait.png", "regles.pdf"}));
    const std::string index = c.page("index.html");
    // The match ends after the source attribute, so the width is not checked here.
    EXPECT_NE(index.find("<img src=\"Grom portrait.png\""), std::string::npos) << index;
    // A document becomes a link rather than an image, and takes the file's real name, not the
    // capitals of the note.
    EXPECT_NE(index.find("<a href=\"regles.pdf\">regles.pdf</a>"), std::string::npos) << index;
    // The default style still wants its pictures folder.
    Campaign skelda;
    fs::remove(skelda.notes + "images");
    skelda.note("Une aventure de Vastmoor.md", "Texte.\n");
    EXPECT_FALSE(skelda.build());
}

TEST(Build, ObsidianVaultCopiesOnlyTheAttachmentsItsPagesShowOrLink) {
    // A game master keeps the secret map beside the secret note: nothing published shows it,
    // so it stays off the site, as does every picture named only in private text.
    Campaign c;
    // Three files named here must be copied: the embedded picture, the linked PDF with its encoded
    // space, and blason.png. The embedded note Lieu brings in its own picture; the game master's
    // note brings in none. The picture inside the comment and the one after the HIDE mark must
    // stay out.
    c.note("Une aventure de Vastmoor.md",
           "![[carte.png]] [les règles](Docs/regles%20v2.pdf) ![[Lieu]] ![[Secrets du MJ]] "
           "![[blason.png]]\n\n"
           "%% ![[commentaire.png]] %%\n\nPublic.\n\n{HIDE}\n\n![[cache.png]]\n");
    c.note("Lieu.md", "Un lieu.\n\n![[lieu.jpg]]\n");
    c.note("Secrets du MJ.md", "#MJ\n\n![[trésor.png]] ![[plan secret.png]]\n");
    // A copy of every file named in the notes, and orphelin.png, which no note names.
    for (const std::string picture :
         {"Assets/carte.png", "Docs/regles v2.pdf", "Assets/lieu.jpg", "Secrets/trésor.png",
          "Secrets/plan secret.png", "Assets/commentaire.png", "Assets/cache.png",
          "Assets/orphelin.png", "Assets/blason.png"})
        c.note(picture, "PIXELS");
    // Of two pictures of one name, the one of the pictures folder stays.
    c.picture("blason.png", "IMAGES");

    auto built = c.build(NotesStyle::Obsidian);
    ASSERT_TRUE(built) << built.error().message;
    // The exact set proves both sides: what the pages show is there, and the five other files are
    // not.
    EXPECT_EQ(c.output_files(), with_embedded({"index.html", "tags.html", "Lieu.html", "carte.png",
                                               "regles v2.pdf", "lieu.jpg", "blason.png"}));
    EXPECT_EQ(c.page("blason.png"), "IMAGES");
    // The attachments are copied once the pages are written, each with its line.
    const std::vector<std::string> lines = c.lines();
    // Also keeps the subtraction in the loop below from wrapping around, as the size is unsigned.
    ASSERT_GE(lines.size(), 3u);
    // The last three are carte.png, the PDF and lieu.jpg. The blason.png that stays comes from the
    // pictures folder and is not counted among them. The PDF is announced with the same words as a
    // picture.
    for (std::size_t i = lines.size() - 3; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find("Copie image "), std::string::npos) << c.console.str();
}

TEST(Build, ObsidianNoteHoldsEachTagOnce) {
    // The front matter's tag that the text repeats, and a tag written twice: one chip each
    // on the page, the note once in the tag index. The default style keeps every one.
    for (const NotesStyle style : {NotesStyle::Skelda, NotesStyle::Obsidian}) {
        const bool obsidian = style == NotesStyle::Obsidian;
        Campaign c;
        c.note("Une aventure de Vastmoor.md", "---\ntags: [pnj]\n---\n#pnj #lieu\n\n#pnj\n");
        auto built = c.build(style);
        ASSERT_TRUE(built) << built.error().message;
        const std::string index = c.page("index.html");
        const std::string tags = c.page("tags.html");
        const std::string item = index_item("index.html", "Une aventure de Vastmoor");
        // In the default style the two chips come from the two mentions in the text; the front
        // matter's tag has no number sign and adds none.
        EXPECT_EQ(testing::count_of(index, "id=\"#pnj\""), obsidian ? 1u : 2u) << index;
        // The note is listed once for each tag it holds: under pnj and lieu in the Obsidian style,
        // which makes two, and under pnj twice and lieu once in the default style, which makes
        // three.
        EXPECT_EQ(testing::count_of(tags, item), obsidian ? 2u : 3u) << tags;
    }
}

}  // namespace
}  // namespace skelda
