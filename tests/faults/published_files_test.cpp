// What the build puts into the output directory, which the next push publishes: nothing
// from outside the notes folder whatever the links under the pictures say, names as long as
// the system allows, and no file the user may not write replaced behind the user's back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fault_support.hpp"
#include "support/ordinary_user.hpp"
#include "support/other_user.hpp"
#include "types/asset/embedded_assets.hpp"
#include "types/file.hpp"

namespace skelda::faults {
namespace {

namespace fs = std::filesystem;

std::string outside_notes(const std::string& path) {
    return testing::yellow("Skipped (lien hors des notes): " + path);
}

mode_t mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(OutsideLinks, LinksLeadingOutsideTheNotesPublishNothing) {
    Campaign campaign;
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
    const std::string images = campaign.notes + "images/";
    const std::string outside = campaign.scratch.dir() + "dehors/";
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    write_file_at_path(outside + "shadow", "root:$6$secret:19000::::::\n");
    ASSERT_EQ(::chmod((outside + "shadow").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((campaign.notes + "PNJ").c_str(), 0755), 0);
    write_file_at_path(campaign.notes + "PNJ/portrait.png", "PORTRAIT");
    ASSERT_EQ(::chmod((campaign.notes + "PNJ/portrait.png").c_str(), 0600), 0);
    const std::map<std::string, std::string> outside_links = {
        {"env.png", "/proc/self/environ"},
        {"shadow.png", outside + "shadow"},
        {"remonte.png", "../../dehors/shadow"},
    };
    for (const auto& [name, target] : outside_links)
        fs::create_symlink(target, images + name);
    fs::create_symlink("../PNJ/portrait.png", images + "portrait.png");

    LineConsole console;
    auto result = build_on_one_and_several_threads(campaign, console);

    ASSERT_TRUE(result) << result.error().message;
    std::vector<std::string> lines = console.lines();
    ASSERT_EQ(lines.size(), 5u) << console.text();
    std::set<std::string> picture_lines(lines.begin(), lines.end() - 1);
    std::set<std::string> expected = {
        copying(images + "portrait.png", campaign.output + "portrait.png")};
    for (const auto& [name, target] : outside_links)
        expected.insert(outside_notes(images + name));
    EXPECT_EQ(picture_lines, expected);
    EXPECT_EQ(names_in(campaign.output), site_with({"portrait.png", "index.html", "tags.html"}));
    EXPECT_EQ(read_whole(campaign.output + "portrait.png"), "PORTRAIT");
    EXPECT_EQ(mode_of(campaign.output + "portrait.png"), 0644u);  // not the source's 0600
}

TEST(OutsideLinks, PicturesFolderLinkedOutsideTheNotesPublishesNoPicture) {
    Campaign campaign;
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
    const std::string outside = campaign.scratch.dir() + "photos/";
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    write_file_at_path(outside + "vacances.png", "PRIVATE");
    ASSERT_EQ(::rmdir((campaign.notes + "images").c_str()), 0);
    fs::create_directory_symlink(outside, campaign.notes + "images");

    LineConsole console;
    auto result = run_build(campaign.paths(), console);

    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{outside_notes(campaign.notes + "images/"),
                                        building(campaign.notes + "Une aventure de Vastmoor.md")}));
    EXPECT_EQ(names_in(campaign.output), site_with({"index.html", "tags.html"}));
}

TEST(OutsideLinks, FolderSwappedForALinkOutsideAfterTheListingIsNotFollowed) {
    // The walk has listed images/cartes; while a picture of it listed before port.png is
    // copied, the folder becomes a link to a folder outside holding a port.png of its own.
    Campaign campaign;
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
    const std::string cartes = campaign.notes + "images/cartes/";
    ASSERT_EQ(::mkdir(cartes.c_str(), 0755), 0);
    write_file_at_path(cartes + "port.png", "PORT");
    const std::string outside = campaign.scratch.dir() + "dehors/";
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    write_file_at_path(outside + "port.png", "SECRET");
    const std::string trigger = file_listed_before(cartes, "port.png", "blason", ".png", "B");
    LineConsole console([&](const std::string& line) {
        if (line == copying(cartes + trigger, campaign.output + trigger)) {
            remove_tree(cartes);
            fs::create_directory_symlink(outside, campaign.notes + "images/cartes");
        }
    });
    // On one thread, where the pictures' lines are printed as they are copied.
    auto result = run_build(campaign.paths(), console, 1);

    ASSERT_TRUE(result) << result.error().message;
    const std::vector<std::string> lines = console.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], outside_notes(cartes + "port.png")) << console.text();
    EXPECT_FALSE(names_in(campaign.output).contains("port.png"));
}

TEST(LongNames, NamesOfTwoHundredFiftyFiveBytesBuildAndRebuild) {
    // A page name of 255 bytes comes from a note name of 253 ("<250 bytes>.md"); a picture
    // keeps its name. A note name of 255 bytes would give a page name of 257, which no
    // file system takes: that build stops with the system's error after the note's line.
    const std::string stem(250, 'n');
    const std::string page = stem + ".html";
    const std::string picture = std::string(251, 'p') + ".png";
    ASSERT_EQ(page.size(), 255u);
    ASSERT_EQ(picture.size(), 255u);
    Campaign campaign;
    campaign.note("Une aventure de Vastmoor.md", "Voir [[" + stem + "]].\n");
    campaign.note(stem + ".md", "#lieu\n\n![[" + picture + "|100]]\n");
    write_file_at_path(campaign.notes + "images/" + picture, "PIXELS");

    for (int build = 1; build <= 2; ++build) {
        LineConsole console;
        auto result = run_build(campaign.paths(), console);
        ASSERT_TRUE(result) << "build " << build << ": " << result.error().message;
        EXPECT_EQ(names_in(campaign.output), site_with({page, picture, "index.html", "tags.html"}))
            << "build " << build;
        EXPECT_NE(read_whole(campaign.output + "index.html").find("href=\"" + page + "\""),
                  std::string::npos);
        EXPECT_TRUE(read_whole(campaign.output + page).ends_with("</html>\n"));
    }

    const std::string too_long = std::string(252, 'z') + ".md";
    campaign.note(too_long, "Trop long.\n");
    LineConsole console;
    auto result = run_build(campaign.paths(), console);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "File name too long (os error 36)");
    EXPECT_EQ(console.lines().back(), building(campaign.notes + too_long));
    for (const std::string& name : names_in(campaign.output))
        EXPECT_FALSE(is_temporary_file_name(name)) << name;
}

// What a build run as an ordinary user returned and printed.
struct BuildReport {
    std::string error;  // "" for success, or why the child could not build
    std::string console;
};

// Builds `campaign` in a child process with an ordinary user's identity. Run as root, the
// scratch folder is opened to that user and the output directory given to it first.
BuildReport build_as_ordinary_user(const Campaign& campaign) {
    if (::geteuid() == 0) {
        ::chmod(campaign.scratch.path().c_str(), 0755);
        ::mkdir(campaign.output.c_str(), 0755);
        EXPECT_EQ(::chown(campaign.output.c_str(), testing::NOBODY, testing::NOBODY), 0);
    }
    const std::string text = testing::run_as_ordinary_user([&] {
        LineConsole console;
        auto result = run_build(campaign.paths(), console);
        return (result ? "built" : result.error().message) + "\n" + console.text();
    });
    const std::size_t end = text.find('\n');
    BuildReport report{text.substr(0, end), end == std::string::npos ? "" : text.substr(end + 1)};
    if (report.error == "built")
        report.error.clear();
    return report;
}

TEST(ReadOnlyOutput, FileTheUserMayNotWriteIsKeptAndStopsTheBuild) {
    // After a first build, one file of the site is made the user's own text, read-only.
    // Writing it would fail; so must replacing it by a rename, which the folder allows.
    const std::string campaign_note = "Une aventure de Vastmoor.md";
    const std::string campaign_page = "Une aventure de Vastmoor.html";
    // index.html: the campaign page is not renamed over it.
    for (const std::string file :
         {"Grom.html", "index.html", "tags.html", "jdr.css", "wolfsbane2ii.ttf", "carte.png"}) {
        SCOPED_TRACE(file);
        Campaign campaign;
        campaign.note(campaign_note, "Voir [[Grom]].\n");
        campaign.note("Grom.md", "#pnj\n");
        write_file_at_path(campaign.notes + "images/carte.png", "CARTE");
        BuildReport first = build_as_ordinary_user(campaign);
        ASSERT_EQ(first.error, "");
        const std::string protected_file = campaign.output + file;
        ASSERT_EQ(::chmod(protected_file.c_str(), 0644), 0);
        write_file_at_path(protected_file, "à moi\n");
        ASSERT_EQ(::chmod(protected_file.c_str(), 0444), 0);
        const std::set<std::string> before = names_in(campaign.output);

        BuildReport second = build_as_ordinary_user(campaign);

        EXPECT_EQ(second.error, "Permission denied (os error 13)");
        EXPECT_EQ(read_whole(protected_file), "à moi\n");
        EXPECT_EQ(mode_of(protected_file), 0444u);
        // Nothing new but the campaign page the build may have written before it stopped: no
        // temporary file left beside the protected one.
        std::set<std::string> after = names_in(campaign.output);
        after.erase(campaign_page);
        EXPECT_EQ(after, before);
        const std::vector<std::string> lines = split_lines(second.console);
        if (file == "jdr.css" || file == "wolfsbane2ii.ttf") {
            EXPECT_TRUE(lines.empty()) << second.console;
        } else if (file == "carte.png") {
            EXPECT_EQ(lines, std::vector<std::string>{copying(campaign.notes + "images/carte.png",
                                                              campaign.output + "carte.png")});
        } else if (file == "Grom.html") {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), building(campaign.notes + "Grom.md"));
        } else {
            EXPECT_EQ(lines.size(), 3u) << second.console;  // the picture and both notes
        }
    }
}

}  // namespace
}  // namespace skelda::faults
