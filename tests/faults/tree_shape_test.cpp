// Trees of unusual shape: a chain of folders far deeper than the longest path the system
// accepts, one folder holding a hundred thousand notes, and symlinks that loop back up the
// notes and the pictures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "fault_support.hpp"
#include "types/asset/embedded_assets.hpp"

namespace skelda::faults {
namespace {

TEST(DeepTree, TenThousandFoldersDeepNeitherCrashesNorRunsOutOfDescriptors) {
    // notes/d/d/.../d (10,000 levels) with a note at levels 100 and 1,500, whose paths the
    // system accepts, and one at the bottom, whose path (about 20,000 bytes) it does not.
    // Expected: the folders whose path is too long cannot be opened or even checked; the
    // walk passes over them without a word, as it does with any folder it cannot read, so
    // the bottom note is not built; every other note is, and the build succeeds.
    constexpr int DEPTH = 10'000;
    Campaign campaign;
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue. #lieu\n");
    int fd = ::open(campaign.notes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string middle, near_limit;
    for (int level = 1; level <= DEPTH; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
        int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(child, 0) << level;
        ::close(fd);
        fd = child;
        std::string path = campaign.notes;
        if (level == 100 || level == 1'500) {
            for (int i = 0; i < level; ++i)
                path += "d/";
            path += level == 100 ? "Milieu.md" : "Abysse.md";
            (level == 100 ? middle : near_limit) = path;
            write_at(fd, level == 100 ? "Milieu.md" : "Abysse.md", "Plus bas. #profondeur\n");
        }
    }
    write_at(fd, "Fond.md", "Tout au fond. #fond\n");
    ::close(fd);
    ASSERT_LT(near_limit.size(), static_cast<std::size_t>(PATH_MAX));

    LineConsole console;
    Result<void> result;
    int descriptors_before = open_descriptor_count();
    {
        // A walk holding one descriptor per level would fail at once.
        DescriptorLimit limit(static_cast<rlim_t>(descriptors_before + 16));
        result = build_on_one_and_several_threads(campaign, console);
    }

    ASSERT_TRUE(result) << result.error().message;
    std::vector<std::string> lines = console.lines();
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {building(campaign.notes + "Une aventure de Vastmoor.md"),
                                         building(middle), building(near_limit)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(names_in(campaign.output),
              site_with({"index.html", "tags.html", "Milieu.html", "Abysse.html"}));
    EXPECT_EQ(open_descriptor_count(), descriptors_before);
    EXPECT_EQ(read_whole(campaign.output + "tags.html").find("#fond"), std::string::npos);
}

TEST(WideFolder, HundredThousandNotesInOneFolderAreAllBuilt) {
    constexpr int NOTES = 100'000;
    Campaign campaign;
    ASSERT_EQ(::mkdir((campaign.notes + "Foule").c_str(), 0755), 0);
    int fd = ::open((campaign.notes + "Foule").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < NOTES; ++i) {
        // One note in ten carries "#MJ" in addition: it is skipped and gets no page.
        std::string text = "Passant " + std::to_string(i) + ". #foule";
        if (i % 10 == 0)
            text += " #MJ";
        write_at(fd, "Passant-" + std::to_string(i) + ".md", text + "\n");
    }
    ::close(fd);
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue. #lieu\n");

    LineConsole console;
    auto result = run_build(campaign.paths(), console);

    ASSERT_TRUE(result) << result.error().message;
    const std::size_t published = NOTES - NOTES / 10;
    std::size_t building_lines = 0, skipped_lines = 0;
    for (const std::string& line : console.lines()) {
        building_lines += line.starts_with(GREEN + "Building: ");
        skipped_lines += line.starts_with(YELLOW + "Skipped (Only4MJ): ");
    }
    EXPECT_EQ(building_lines, published + 1);
    EXPECT_EQ(skipped_lines, static_cast<std::size_t>(NOTES / 10));
    std::set<std::string> names = names_in(campaign.output);
    EXPECT_EQ(names.size(), published + 2 + EMBEDDED_ASSETS.size());
    EXPECT_TRUE(names.contains("index.html"));
    EXPECT_TRUE(names.contains("Passant-99999.html"));
    EXPECT_FALSE(names.contains("Passant-99990.html"));
    // The tag page lists every published passer-by under #foule, and no game-master note.
    std::string tags = read_whole(campaign.output + "tags.html");
    EXPECT_EQ(count_of(tags, ">Passant-"), published);
    EXPECT_EQ(count_of(tags, ">Passant-99990<"), 0u);
}

TEST(SymlinkLoops, LoopsUnderTheNotesAndThePicturesAreNotFollowed) {
    Campaign campaign;
    const std::string& notes = campaign.notes;
    const std::string images = notes + "images/";
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue. #lieu\n");
    ASSERT_EQ(::mkdir((notes + "PNJ").c_str(), 0755), 0);
    campaign.note("PNJ/Grom.md", "Un nain. #pnj\n");
    ASSERT_EQ(::mkdir((images + "cartes").c_str(), 0755), 0);
    write_file_at_path(images + "cartes/port.png", "port");
    const std::vector<std::pair<std::string, std::string>> links = {
        {notes + "boucle", "."},                      // the root itself
        {notes + "PNJ/retour", ".."},                 // back up one level
        {notes + "PNJ/racine.md", "../../notes"},     // the root again, named like a note
        {notes + "moi.md", "moi.md"},                 // itself: never resolves
        {notes + "lien.md", "PNJ/Grom.md"},           // a note: links are not notes
        {images + "miroir", "."},                     // the pictures folder itself
        {images + "cartes/encore", "../../images"},   // back up to it
        {images + "soi.png", "soi.png"},              // itself: never resolves
        {images + "cartes/notes", "../../../notes"},  // the notes root above
    };
    for (const auto& [link, target] : links)
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;

    LineConsole console;
    auto result = build_on_one_and_several_threads(campaign, console);

    ASSERT_TRUE(result) << result.error().message;
    std::vector<std::string> lines = console.lines();
    ASSERT_EQ(lines.size(), 3u) << console.text();
    EXPECT_EQ(lines[0], copying(images + "cartes/port.png", campaign.output + "port.png"));
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(lines[1], building(notes + "PNJ/Grom.md"));
    EXPECT_EQ(lines[2], building(notes + "Une aventure de Vastmoor.md"));
    EXPECT_EQ(names_in(campaign.output),
              site_with({"port.png", "Grom.html", "index.html", "tags.html"}));
}

}  // namespace
}  // namespace skelda::faults
