#include "main/build_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "main/build.hpp"
#include "support/temp_dir.hpp"
#include "types/walk.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

// The notes of `root` as one walk of the whole tree gives them: every folder is a candidate
// and is gone into, so the notes are the regular files that are candidates.
std::vector<std::string> notes_of_one_walk(const std::string& root) {
    std::vector<std::string> notes;
    Walk walk(root);
    for (auto item = walk.next(); item; item = walk.next()) {
        if (!item->is_error() && item->type == FileType::regular && is_note_candidate(item->path))
            notes.push_back(item->path);
    }
    return notes;
}

TEST(BuildPlan, NotesComeInTheOrderOfOneWalkOnAnyNumberOfThreads) {
    // Notes at the root between folders, folders within folders, a folder named like a
    // note, an empty folder, a link to a folder and pictures: the plan walks the folders
    // right below the root apart, and must put their notes back where one walk finds them.
    testing::TempDir dir{"plan"};
    const std::string root = dir.path() + "/notes/";
    for (const std::string name :
         {"a.md", "b.md", "PNJ/Grom.md", "PNJ/Nains/Thorin.md", "PNJ/Nains/Balin.md",
          "Lieux.md/x.md", "Lieux/Port.md", "Vide/.keep", "images/carte.png", "z.md",
          "Lieux/Sous/Cave.md"}) {
        fs::create_directories(fs::path(root + name).parent_path());
        std::ofstream(root + name) << "Texte.\n";
    }
    for (int i = 0; i < 40; ++i) {
        fs::create_directories(root + "Dossier " + std::to_string(i));
        std::ofstream(root + "Dossier " + std::to_string(i) + "/Note.md") << "Texte.\n";
        std::ofstream(root + "Note " + std::to_string(i) + ".md") << "Texte.\n";
    }
    fs::create_directory_symlink(root + "PNJ", root + "Lien");

    const std::vector<std::string> expected = notes_of_one_walk(root);
    ASSERT_EQ(expected.size(), 89u);
    for (unsigned threads : {1u, 2u, 8u}) {
        std::vector<std::string> walked;
        const BuildPlan plan = plan_build(
            root, dir.path() + "/site/", std::vector<std::string>{}, TagPattern(), threads,
            [&walked](const std::vector<std::string>& paths) { walked = paths; });
        std::vector<std::string> planned;
        for (const PlannedNote& note : plan.notes)
            planned.push_back(note.path);
        EXPECT_EQ(planned, expected) << threads << " threads";
        EXPECT_EQ(walked, expected) << threads << " threads: the paths handed on after the walk";
    }
}

TEST(BuildPlan, ObsidianVaultsKeepTheirHiddenFoldersAndFilesOutOfTheSite) {
    // Obsidian moves deleted notes to ".trash" and keeps its settings, whose plugins may hold
    // Markdown of their own, in ".obsidian"; neither is part of the vault it shows. The
    // default style plans every note.
    testing::TempDir dir{"plan"};
    const std::string root = dir.path() + "/notes/";
    for (const std::string name : {"Une aventure de Vastmoor.md", ".trash/Ancien secret.md",
                                   ".obsidian/plugins/carte/README.md", "PNJ/.brouillon.md",
                                   "PNJ/Grom.md", ".cache/Lieux/Port.md"}) {
        fs::create_directories(fs::path(root + name).parent_path());
        std::ofstream(root + name) << "Texte.\n";
    }
    const auto planned = [&](NotesStyle style, unsigned threads) {
        const BuildPlan plan = plan_build(root, dir.path() + "/site/", std::vector<std::string>{},
                                          TagPattern(style), threads);
        std::vector<std::string> paths;
        for (const PlannedNote& note : plan.notes)
            paths.push_back(note.path.substr(root.size()));
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    for (unsigned threads : {1u, 4u}) {
        EXPECT_EQ(planned(NotesStyle::Obsidian, threads),
                  (std::vector<std::string>{"PNJ/Grom.md", "Une aventure de Vastmoor.md"}));
        EXPECT_EQ(planned(NotesStyle::Skelda, threads).size(), 6u);
    }
}

TEST(BuildPlan, ObsidianVaultsListTheirAttachmentsOutsideThePicturesAndOutputFolders) {
    // The pages of a vault name its pictures and documents wherever they lie; those of the
    // pictures folder are copied apart, and an output directory inside the vault holds
    // copies already. Hidden ones are no more part of the vault than hidden notes.
    testing::TempDir dir{"plan"};
    const std::string root = dir.path() + "/notes/";
    for (const std::string name :
         {"Une aventure de Vastmoor.md", "carte du monde.png", "Assets/Portraits/Grom.PNG",
          "Lieux/blason.svg", "Règles/regles.pdf", "Sons/cloche.mp3", "Autre/Grom.PNG",
          "images/carte.png", "images/Sous/plan.png", "site/copie.png", "Lieux/Plan.canvas",
          "Lieux/.cache.png", ".obsidian/icon.png", ".trash/ancienne carte.png"}) {
        fs::create_directories(fs::path(root + name).parent_path());
        std::ofstream(root + name) << "Texte.\n";
    }
    for (unsigned threads : {1u, 4u}) {
        const BuildPlan plan = plan_build(root, root + "site/", std::vector<std::string>{},
                                          TagPattern(NotesStyle::Obsidian), threads);
        std::vector<std::string> names = plan.attachments;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
                  (std::vector<std::string>{"Grom.PNG", "Grom.PNG", "blason.svg",
                                            "carte du monde.png", "cloche.mp3", "regles.pdf"}))
            << threads << " threads";
        ASSERT_EQ(plan.notes.size(), 1u);
        EXPECT_TRUE(
            plan_build(root, root + "site/", std::vector<std::string>{}, TagPattern(), threads)
                .attachments.empty());
    }
}

}  // namespace
}  // namespace skelda
