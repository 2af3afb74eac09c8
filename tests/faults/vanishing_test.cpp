// Notes, folders and pictures that change between the moment the walk lists their folder
// and the moment the build reads them. The walk reads a folder's listing whole before it
// goes on, so a test that removes an entry while the build prints its line for an earlier
// entry of the same folder changes it deterministically in that window. Notes and pictures
// are changed by builds on one thread: on several, later notes may be read before an earlier
// note's line is printed, and the pictures' lines are held until the notes are planned,
// which leaves no such window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "fault_support.hpp"
#include "types/asset/embedded_assets.hpp"

namespace skelda::faults {
namespace {

// What happens to a note between the listing of its folder and its reading.
struct NoteChange {
    const char* name;
    void (*apply)(const std::string& path);
    const char* error;  // the build's error message
};

const NoteChange NOTE_CHANGES[] = {
    {"removed", [](const std::string& path) { ::unlink(path.c_str()); },
     "No such file or directory (os error 2)"},
    {"replaced by a folder",
     [](const std::string& path) {
         ::unlink(path.c_str());
         ::mkdir(path.c_str(), 0755);
     },
     "Is a directory (os error 21)"},
    {"replaced by a link to nothing",
     [](const std::string& path) {
         ::unlink(path.c_str());
         ::symlink("/nonexistent/nowhere.md", path.c_str());
     },
     "No such file or directory (os error 2)"},
};

TEST(VanishingNote, NoteChangedAfterTheListingStopsTheBuildWithTheSystemsError) {
    for (const NoteChange& change : NOTE_CHANGES) {
        SCOPED_TRACE(change.name);
        Campaign campaign;
        const std::vector<std::string> notes = {"Une aventure de Vastmoor.md", "Grom.md",
                                                "Taverne.md"};
        for (const std::string& note : notes)
            campaign.note(note, "Une note. #lieu\n");
        // While the first note is being built, the others change under the walk.
        std::string first;
        LineConsole console([&](const std::string& line) {
            if (!first.empty())
                return;
            first = line.substr(GREEN.size() + std::string("Building: ").size());
            first.resize(first.size() - RESET.size());
            for (const std::string& note : notes) {
                if (campaign.notes + note != first)
                    change.apply(campaign.notes + note);
            }
        });
        auto result = run_build(campaign.paths(), console, 1);

        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, change.error);
        // The note built before stays; no line and no page for the changed one, and the
        // build ends before the index and the tag page.
        EXPECT_EQ(console.lines(), std::vector<std::string>{building(first)});
        EXPECT_EQ(names_in(campaign.output),
                  site_with({first.substr(campaign.notes.size(),
                                          first.size() - campaign.notes.size() - 3) +
                             ".html"}));
    }
}

TEST(VanishingNote, FolderRemovedAfterTheWalkStopsTheBuildAtItsFirstNote) {
    // The whole tree is walked before the first page is built, so a folder removed while
    // an earlier note is built was already walked: its notes are planned and read again, and
    // the first of them stops the build with the system's error, as a vanished note does.
    // A folder that vanishes during the walk itself is passed over silently (see the walk's
    // own tests, and the build's test of an unreadable folder).
    for (const std::string folder : {"PNJ", "Archives.md"}) {
        SCOPED_TRACE(folder);
        Campaign campaign;
        campaign.note("Une aventure de Vastmoor.md", "Bienvenue. #lieu\n");
        ASSERT_EQ(::mkdir((campaign.notes + folder).c_str(), 0755), 0);
        campaign.note(folder + "/Grom.md", "Un nain. #pnj\n");
        std::string trigger =
            file_listed_before(campaign.notes, folder, "Lieu", ".md", "Un lieu. #lieu\n");
        LineConsole console([&](const std::string& line) {
            if (line == building(campaign.notes + trigger))
                remove_tree(campaign.notes + folder);
        });
        auto result = run_build(campaign.paths(), console, 1);

        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "No such file or directory (os error 2)");
        std::set<std::string> pages;
        for (const std::string& line : console.lines()) {
            EXPECT_EQ(line.find("Grom"), std::string::npos) << line;
            if (line.find("Lieu-") != std::string::npos)
                pages.insert(
                    line.substr(line.find("Lieu-"), line.find(".md") - line.find("Lieu-")) +
                    ".html");
            if (line.find("Vastmoor") != std::string::npos)
                pages.insert("Une aventure de Vastmoor.html");
        }
        EXPECT_EQ(names_in(campaign.output), site_with(pages));
    }
}

TEST(VanishingPicture, PictureRemovedAfterTheListingIsPassedOver) {
    Campaign campaign;
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
    const std::string images = campaign.notes + "images/";
    write_file_at_path(images + "blason.png", "blason");
    write_file_at_path(images + "carte.png", "carte");
    std::string first;
    LineConsole console([&](const std::string& line) {
        if (!first.empty())
            return;
        first = line.find("blason") != std::string::npos ? "blason.png" : "carte.png";
        ::unlink((images + (first == "blason.png" ? "carte.png" : "blason.png")).c_str());
    });
    auto result = run_build(campaign.paths(), console, 1);

    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{copying(images + first, campaign.output + first),
                                        building(campaign.notes + "Une aventure de Vastmoor.md")}));
    EXPECT_EQ(names_in(campaign.output), site_with({first, "index.html", "tags.html"}));
}

TEST(VanishingPicture, PictureFolderRemovedAfterTheListingStopsTheBuildNamingIt) {
    Campaign campaign;
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
    const std::string images = campaign.notes + "images/";
    ASSERT_EQ(::mkdir((images + "cartes").c_str(), 0755), 0);
    write_file_at_path(images + "cartes/port.png", "port");
    std::string trigger = file_listed_before(images, "cartes", "blason", ".png", "blason");
    LineConsole console([&](const std::string& line) {
        if (line == copying(images + trigger, campaign.output + trigger))
            remove_tree(images + "cartes");
    });
    auto result = run_build(campaign.paths(), console, 1);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "IO error for operation on " + images +
                                          "cartes: No such file or directory (os error 2)");
    EXPECT_EQ(result.error().causes,
              std::vector<std::string>{"No such file or directory (os error 2)"});
    for (const std::string& line : console.lines())
        EXPECT_TRUE(line.starts_with(GREEN + "Copie image " + images + "blason-")) << line;
    EXPECT_FALSE(names_in(campaign.output).contains("port.png"));
}

TEST(SpecialFiles, PipesNamedLikeNotesAndPicturesArePassedOverWithoutWaiting) {
    // A pipe that nobody writes would block a reader for ever. Pipes listed as pipes are
    // passed over; a note replaced by a pipe after the listing must not hang the build
    // either (it may fail it).
    Campaign campaign;
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
    ASSERT_EQ(::mkfifo((campaign.notes + "tube.md").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((campaign.notes + "images/tube.png").c_str(), 0644), 0);
    int status = run_in_child(
        [&] {
            LineConsole console;
            auto result = build_on_one_and_several_threads(campaign, console);
            bool expected = !::testing::Test::HasFailure() && result &&
                            console.lines() == std::vector<std::string>{building(
                                                   campaign.notes + "Une aventure de Vastmoor.md")};
            return expected ? 0 : 1;
        },
        20);
    EXPECT_EQ(status, 0) << "pipes were not passed over (status 1) or the build hung";
    EXPECT_EQ(names_in(campaign.output), site_with({"index.html", "tags.html"}));
}

TEST(SpecialFiles, NoteReplacedByAPipeAfterTheListingDoesNotHangTheBuild) {
    Campaign campaign;
    const std::vector<std::string> notes = {"Une aventure de Vastmoor.md", "Grom.md"};
    for (const std::string& note : notes)
        campaign.note(note, "Une note.\n");
    int status = run_in_child(
        [&] {
            bool replaced = false;
            LineConsole console([&](const std::string& line) {
                if (replaced)
                    return;
                replaced = true;
                for (const std::string& note : notes) {
                    if (line != building(campaign.notes + note)) {
                        ::unlink((campaign.notes + note).c_str());
                        ::mkfifo((campaign.notes + note).c_str(), 0644);
                    }
                }
            });
            auto result = run_build(campaign.paths(), console);
            return result ? 0 : 1;
        },
        10);
    EXPECT_NE(status, 128 + SIGALRM) << "the build waited for a writer on the pipe";
    EXPECT_TRUE(status == 0 || status == 1) << status;
}

}  // namespace
}  // namespace skelda::faults
