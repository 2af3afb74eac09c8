#include "types/file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace skelda {
namespace {

class FileTest : public ::testing::Test {
  protected:
    testing::TempDir temp_{"file"};
    const std::string dir_ = temp_.path();
};

TEST_F(FileTest, WriteThenReadGivesTheSameBytes) {
    std::string content("a\0b\r\nc\xff", 7);
    std::string path = dir_ + "/f";
    ASSERT_TRUE(write_file(path, "an older and longer content"));
    ASSERT_TRUE(write_file(path, content));  // truncates
    auto read = read_file(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, content);
}

TEST_F(FileTest, ErrorsAreTheOperatingSystemsOwn) {
    auto missing = read_file(dir_ + "/missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
    auto directory = read_file(dir_);
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().message, "Is a directory (os error 21)");
    ASSERT_EQ(::mkfifo((dir_ + "/pipe").c_str(), 0600), 0);
    auto pipe = read_file(dir_ + "/pipe");  // returns at once, no writer needed
    ASSERT_FALSE(pipe);
    EXPECT_EQ(pipe.error().message, "Invalid argument (os error 22)");
    auto device = read_file("/dev/zero");  // would never end
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error().message, "Invalid argument (os error 22)");
    auto unwritable = write_file(dir_ + "/no/such/dir", "x");
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error().message, "No such file or directory (os error 2)");
}

TEST_F(FileTest, ListingGivesEveryEntryButDotsOrTheError) {
    ASSERT_TRUE(write_file(dir_ + "/a.html", ""));
    ASSERT_TRUE(write_file(dir_ + "/.cachée", ""));
    ASSERT_TRUE(std::filesystem::create_directory(dir_ + "/d"));
    auto listed = list_directory(dir_);
    ASSERT_TRUE(listed);
    std::sort(listed->begin(), listed->end());
    EXPECT_EQ(*listed, (std::vector<std::string>{".cachée", "a.html", "d"}));
    auto missing = list_directory(dir_ + "/missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
    auto file = list_directory(dir_ + "/a.html");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message, "Not a directory (os error 20)");
}

TEST_F(FileTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    std::string path = dir_ + "/page.html";
    ASSERT_TRUE(write_file_atomically(path, "first"));
    ASSERT_TRUE(write_file_atomically(path, "second"));
    EXPECT_EQ(*read_file(path), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(FileTest, FullDiskKeepsTheEarlierFile) {
    // /dev/full fails every write with ENOSPC; the temporary file's name leads there.
    std::string path = dir_ + "/page.html";
    ASSERT_TRUE(write_file(path, "old page"));
    std::filesystem::create_symlink("/dev/full", path + ".skelda-partial");
    auto result = write_file_atomically(path, "new page");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "No space left on device (os error 28)");
    EXPECT_EQ(*read_file(path), "old page");
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(path + ".skelda-partial")));
}

TEST_F(FileTest, FailedWriteOfANewFileLeavesNoFile) {
    // The file-size limit makes the write fail as a full disk would, with no temporary
    // involved: the file is new, so it is written in place and must be removed again.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string path = dir_ + "/page.html";
    auto result = write_file_atomically(path, std::string(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "File too large (os error 27)");
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(FileTest, FailedRenameKeepsWhatWasThere) {
    std::string path = dir_ + "/in-the-way";
    std::filesystem::create_directory(path);
    std::filesystem::create_directory(path + "/child");
    auto result = write_file_atomically(path, "x");
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::filesystem::is_directory(path + "/child"));
    EXPECT_FALSE(std::filesystem::exists(path + ".skelda-partial"));
}

}  // namespace
}  // namespace skelda
