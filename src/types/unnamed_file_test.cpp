/*
 * Writes unnamed files into a temporary folder, names them, and looks at the folder from outside:
 * how many entries it has, and what bytes and mode the named file shows. The tests cover plain
 * content, a filler with an exact mode, refused names, and files dropped without a name. Where the
 * first write in a test gives nothing, that test is skipped, since the file system may not support
 * such files.
 */
#include "types/unnamed_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t entries(const std::string& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(UnnamedFile, AppearsWholeUnderItsNameOnlyOnceNamed) {
    testing::TempDir temp("unnamed");
    // The length is given because the text holds a zero byte, at which a plain C string would end
    // after "<p>a".
    const std::string content("<p>a\0b</p>\n", 11);
    auto file = UnnamedFile::write(temp.dir(), content);
    if (!file)
        GTEST_SKIP() << "this file system has no unnamed files";
    EXPECT_EQ(entries(temp.path()), 0u) << "an unnamed file shows in its folder";

    ASSERT_TRUE(file->name(temp.dir() + "page.html"));
    EXPECT_EQ(read_text(temp.dir() + "page.html"), content);
    EXPECT_EQ(entries(temp.path()), 1u);
    struct stat info {};
    ASSERT_EQ(::stat((temp.dir() + "page.html").c_str(), &info), 0);
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t umask_now = ::umask(0);
    ::umask(umask_now);
    // With a umask of 022, for example, 0666 becomes 0644.
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~umask_now);
    EXPECT_EQ(info.st_nlink, 1u);
}

TEST(UnnamedFile, AFillerWritesTheBytesAndGivesTheModeAFailedOneGivesNone) {
    testing::TempDir temp("unnamed");
    // Under this umask a file created with 0666 would end up as 0600, so finding 0644 later shows
    // that the exact mode was applied after creation.
    const mode_t saved = ::umask(077);
    auto file = UnnamedFile::write(
        temp.dir(), [](int fd) { return write_whole(fd, "pixels"); }, 0644);
    ::umask(saved);
    if (!file)
        GTEST_SKIP() << "this file system has no unnamed files";
    ASSERT_TRUE(file->name(temp.dir() + "carte.png"));
    EXPECT_EQ(read_text(temp.dir() + "carte.png"), "pixels");
    struct stat info {};
    ASSERT_EQ(::stat((temp.dir() + "carte.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << "the exact mode, whatever the umask";
    // A filler that fails makes write() return nothing, and the half-made file goes with its
    // descriptor: the folder still holds just carte.png.
    EXPECT_FALSE(UnnamedFile::write(
        temp.dir(), [](int) -> Result<void> { return std::unexpected(os_error(EIO)); }));
    EXPECT_EQ(entries(temp.path()), 1u);
}

TEST(UnnamedFile, ATakenNameIsRefusedAndWhatIsThereIsKept) {
    testing::TempDir temp("unnamed");
    std::ofstream(temp.dir() + "page.html") << "earlier";
    fs::create_directory(temp.dir() + "dossier.html");
    auto file = UnnamedFile::write(temp.dir(), "later");
    if (!file)
        GTEST_SKIP() << "this file system has no unnamed files";
    // Three refusals in a row: a file has the name, a directory has it, and the folder does not
    // exist. None of them closes the descriptor, so the file can still be named below.
    EXPECT_FALSE(file->name(temp.dir() + "page.html"));
    EXPECT_FALSE(file->name(temp.dir() + "dossier.html"));
    EXPECT_FALSE(file->name(temp.dir() + "absent/page.html"));
    EXPECT_EQ(read_text(temp.dir() + "page.html"), "earlier");
    // Still unnamed after the refusals: it can take a free name.
    ASSERT_TRUE(file->name(temp.dir() + "autre.html"));
    EXPECT_EQ(read_text(temp.dir() + "autre.html"), "later");
    // The successful name() closed the descriptor and left -1 in its place, so a second call
    // returns false before it touches the file system.
    EXPECT_FALSE(file->name(temp.dir() + "encore.html")) << "a file is named once";
}

TEST(UnnamedFile, ADroppedFileLeavesNothingAndAMissingFolderGivesNone) {
    testing::TempDir temp("unnamed");
    {
        auto file = UnnamedFile::write(temp.dir(), std::string(1 << 20, 'x'));
        if (!file)
            GTEST_SKIP() << "this file system has no unnamed files";
        // The move leaves -1 in the source, so at the end of the block only `moved` closes the
        // descriptor, and the unnamed file disappears with it.
        auto moved = std::move(*file);
    }
    EXPECT_EQ(entries(temp.path()), 0u);
    EXPECT_FALSE(UnnamedFile::write(temp.dir() + "absent/", "x"));
}

}  // namespace
}  // namespace skelda
