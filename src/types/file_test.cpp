/*
 * Exercises whole-file reading, writing, listing and clean-up against a real folder. Many tests
 * walk a table of cases: they set up what is at a name, act on it, then compare the error text,
 * the bytes now at the name and the sorted names in the folder, where a leftover temporary would
 * show. Failures are provoked for real, by a file size limit, a SIGKILL in a forked child, a file
 * that turns up while the filler runs, or the rights of an ordinary user. The expected texts carry
 * Linux error numbers.
 */
#include "types/file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "support/ordinary_user.hpp"
#include "support/other_user.hpp"
#include "support/temp_dir.hpp"

namespace skelda {
namespace {

// GoogleTest builds a new fixture for each test, so tests can use the same names, such as
// page.html, without meeting each other's files.
class FileTest : public ::testing::Test {
  protected:
    // A file `name` holding "kept" that an ordinary user may not write, in a folder that
    // user owns, so that a rename could replace it where opening it could not.
    std::string file_the_user_may_not_write(const std::string& name) const {
        // When root made the folder it is handed over. Otherwise the refusal could come from the
        // folder's own rights, and the tests would show nothing about the mode of the file.
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(dir_.c_str(), testing::NOBODY, testing::NOBODY), 0);
        }
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(write_file(path, "kept"));
        // Set after the write, because write_file creates with mode 0666 less the umask and takes
        // no other mode.
        EXPECT_EQ(::chmod(path.c_str(), 0444), 0);
        return path;
    }

    testing::TempDir temp_{"file"};
    // Must stay below temp_: members are initialised in the order of declaration, and this one
    // reads temp_.
    const std::string dir_ = temp_.path();
};

TEST_F(FileTest, WriteThenReadGivesTheSameBytes) {
    // The length is given because a plain literal would end at its null byte, leaving only "a".
    std::string content("a\0b\r\nc\xff", 7);
    std::string path = dir_ + "/f";
    // 27 bytes, against the 7 written next: without O_TRUNC the last 20 would still be there and
    // the comparison would fail.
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
    // A blocking open would hang the test here. With O_NONBLOCK read_file gets its descriptor, and
    // the file type from fstat then leads to EINVAL.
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
    // list_directory keeps the order of the system, which is not fixed, so the names are sorted
    // before they are compared.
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
    // The first call finds no file and tries an unnamed file linked under the name; the second
    // finds one and goes through a temporary name and a rename. The single entry counted below
    // covers both ways.
    ASSERT_TRUE(write_file_atomically(path, "first"));
    ASSERT_TRUE(write_file_atomically(path, "second"));
    EXPECT_EQ(*read_file(path), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

// Makes every write beyond `bytes` fail with EFBIG, as a full disk fails it, for the scope.
class FileSizeLimit {
  public:
    // SIGXFSZ ends the process by default. It is ignored before the limit drops, so that a write
    // past the limit returns EFBIG to the caller instead.
    explicit FileSizeLimit(rlim_t bytes) : saved_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        // Only the soft limit moves. A process may raise it again up to the hard limit without
        // privilege, which the destructor relies on.
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit goes back first, so that the earlier signal handling is never in force under the
    // small limit.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_handler_);
    }
    // A copy would restore the limit and the handler a second time, possibly inside a later scope.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*saved_handler_)(int);
};

// Names starting with a dot are included, so temporaries show up. Sorting makes the result
// comparable with a literal list, which must itself be in byte order.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileTest, FailedWriteLeavesTheEarlierFileOrNoneAndNoTemporary) {
    struct Case {
        const char* name;
        // No value means that nothing is at the name beforehand. The same value is what must be
        // found there after the failure.
        std::optional<std::string> earlier;
    };
    const Case cases[] = {{"new.html", std::nullopt}, {"old.html", "old page"}};
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name;
        if (c.earlier) {
            ASSERT_TRUE(write_file(path, *c.earlier));
        }
        Result<void> result;
        {
            // The limit holds for the whole process, so it ends with this block, before GoogleTest
            // may have to report into a log file that is already larger.
            FileSizeLimit limit(4096);
            // The first write stores 4096 of the 10000 bytes and reports a short count;
            // write_whole tries again with the other 5904 and gets EFBIG. So the failure comes
            // with part of the file already written.
            result = write_file_atomically(path, std::string(10000, 'x'));
        }
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().message, "File too large (os error 27)") << c.name;
        auto now = read_file(path);
        // A file that cannot be read counts as no value, so one comparison serves both the kept
        // file and the absent one.
        EXPECT_EQ(now ? std::optional<std::string>(*now) : std::nullopt, c.earlier) << c.name;
        EXPECT_EQ(names_in(dir_),
                  c.earlier ? std::vector<std::string>{c.name} : std::vector<std::string>{})
            << c.name;
        // Empties the folder for the next case, whose list of names must be exact. Removing a name
        // that is not there is no error.
        std::filesystem::remove(path);
    }
}

TEST_F(FileTest, WriterKilledMidwayLeavesNoFileCutShortUnderItsName) {
    // The writer is killed with SIGKILL after half of the bytes: a new file is not there at
    // all, an earlier one is there whole; what is left under a temporary name is removed.
    struct Case {
        const char* name;
        std::optional<std::string> earlier;
    };
    const Case cases[] = {{"new.html", std::nullopt}, {"old.html", "old page"}};
    const std::string content(100000, 'x');
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name;
        if (c.earlier) {
            ASSERT_TRUE(write_file(path, *c.earlier));
        }
        // The child has its own copy of memory, so the parent learns what happened only from the
        // exit status and the folder.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // SIGKILL cannot be caught, so neither the unlink after a failure nor any destructor
            // runs. For old.html the 50000 bytes stay under a temporary name; for new.html they
            // vanish with the unnamed file, where the file system has such files.
            auto ignored = write_file_atomically(path, [&](int fd) {
                auto half = write_whole(fd, std::string_view(content).substr(0, 50000));
                ::kill(::getpid(), SIGKILL);
                return half;
            });
            // Reached only if the kill did not happen. _Exit keeps the child from returning into
            // the test and running the destructors and exit handlers it shares with the parent.
            std::_Exit(ignored ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Without this check the test could pass on a writer that failed early and never got to
        // the middle of the file.
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
        auto now = read_file(path);
        EXPECT_EQ(now ? std::optional<std::string>(*now) : std::nullopt, c.earlier) << c.name;
        remove_temporary_files(dir_);
        EXPECT_EQ(names_in(dir_),
                  c.earlier ? std::vector<std::string>{c.name} : std::vector<std::string>{})
            << c.name;
        std::filesystem::remove(path);
    }
}

TEST_F(FileTest, FailedRenameKeepsWhatWasThere) {
    std::string path = dir_ + "/in-the-way";
    std::filesystem::create_directory(path);
    std::filesystem::create_directory(path + "/child");
    // A writable folder passes the access check, so the temporary file is written in full and only
    // the rename fails, with EISDIR. The temporary is then unlinked, as the list of names
    // confirms.
    auto result = write_file_atomically(path, "x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Is a directory (os error 21)");
    EXPECT_TRUE(std::filesystem::is_directory(path + "/child"));
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"in-the-way"});
}

TEST_F(FileTest, NamesAsLongAsTheSystemAllowsAreWrittenAndReplaced) {
    // The temporary name does not grow with the final one.
    const std::string name = std::string(250, 'n') + ".html";
    // 255 bytes is the usual limit for one name on Linux, so a temporary name made by adding to
    // this one would fail with ENAMETOOLONG.
    ASSERT_EQ(name.size(), 255u);
    const std::string path = dir_ + "/" + name;
    ASSERT_TRUE(write_file_atomically(path, "first"));
    ASSERT_TRUE(write_file_atomically(path, "second"));
    EXPECT_EQ(*read_file(path), "second");
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{name});
}

TEST_F(FileTest, LinkAtTheNameIsReplacedNotWrittenThrough) {
    const std::string target = dir_ + "/target";
    ASSERT_TRUE(write_file(target, "someone else's file"));
    struct Case {
        const char* name;
        std::string leads_to;
    };
    // The two links take different ways. The access check follows the first to a writable file, so
    // the rename way is taken at once. The second looks like a missing file, but linking under the
    // name meets EEXIST and the writer falls back to the rename. The rename replaces the link
    // itself in both.
    const Case cases[] = {{"to-a-file.html", target}, {"dangling.html", dir_ + "/nowhere"}};
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name;
        std::filesystem::create_symlink(c.leads_to, path);
        ASSERT_TRUE(write_file_atomically(path, "page")) << c.name;
        EXPECT_FALSE(std::filesystem::is_symlink(path)) << c.name;
        EXPECT_EQ(*read_file(path), "page") << c.name;
    }
    EXPECT_EQ(*read_file(target), "someone else's file");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/nowhere"));
}

TEST_F(FileTest, ModeIsTheUmasksOrTheExactOneAsked) {
    // Turns 0666 into 0600. It would cut 0644 to 0600 as well if the exact mode went through open;
    // fchmod is not subject to the umask.
    const mode_t saved = ::umask(077);
    const auto fill = [](int fd) { return write_whole(fd, "x"); };
    struct Case {
        const char* name;
        bool existing;
        std::optional<mode_t> asked;
        mode_t expected;
    };
    const Case cases[] = {
        {"new-default", false, std::nullopt, 0600},
        {"old-default", true, std::nullopt, 0600},
        {"new-exact", false, 0644, 0644},
        {"old-exact", true, 0644, 0644},
    };
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name;
        if (c.existing) {
            ASSERT_TRUE(write_file(path, "old"));
            // A mode unlike any expected one, with the set-user-ID bit, shows that the new file
            // takes nothing over from the file it replaces.
            ASSERT_EQ(::chmod(path.c_str(), 04755), 0);
        }
        ASSERT_TRUE(write_file_atomically(path, fill, c.asked)) << c.name;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask drops the file type but keeps the set-ID and sticky bits, so a leftover 04000
        // would fail the comparison.
        EXPECT_EQ(info.st_mode & 07777, c.expected) << c.name;
    }
    ::umask(saved);
}

TEST_F(FileTest, FileAppearingAtTheNameWhileWritingIsReplacedWhole) {
    // Another writer creates the file while this one writes: the new file takes its place
    // whole all the same.
    const std::string path = dir_ + "/page.html";
    // The filler can run twice: first into the unnamed file, whose link then fails with EEXIST
    // because of the file made here, and again into the temporary file. The count lets the other
    // writer act only once, and shows why a filler must be able to repeat its work.
    int fills = 0;
    auto written = write_file_atomically(path, [&](int fd) {
        if (++fills == 1) {
            EXPECT_TRUE(write_file(path, "the other writer's"));
        }
        return write_whole(fd, "mine");
    });
    ASSERT_TRUE(written);
    EXPECT_EQ(*read_file(path), "mine");
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"page.html"});
}

// The error of `write` done with an ordinary user's rights (root may write any file), or
// "written" when it succeeded.
std::string write_error_as_ordinary_user(const std::function<Result<void>()>& write) {
    return testing::run_as_ordinary_user([&] {
        const Result<void> written = write();
        return written ? std::string("written") : written.error().message;
    });
}

const std::string PERMISSION_DENIED = "Permission denied (os error 13)";

TEST_F(FileTest, FileTheUserMayNotWriteIsNotReplaced) {
    const std::string path = file_the_user_may_not_write("page.html");
    // The folder would allow the rename; it is the access check on the file that stops the call,
    // before the filler runs or a temporary is made.
    EXPECT_EQ(write_error_as_ordinary_user([&] { return write_file_atomically(path, "new"); }),
              PERMISSION_DENIED);
    EXPECT_EQ(*read_file(path), "kept");
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"page.html"});

    // The same when such a file appears while the new one is written.
    const std::string other = dir_ + "/other.html";
    // Nothing is at the name at first, so the filler writes to an unnamed file and puts a
    // read-only file in its way. The link fails with EEXIST, and check_replaceable then refuses
    // before a temporary file is created.
    EXPECT_EQ(write_error_as_ordinary_user([&] {
                  return write_file_atomically(other, [&](int fd) {
                      // A failed set-up ends the process instead of returning an error, which
                      // could be mistaken for the refusal under test.
                      if (!std::filesystem::exists(other) &&
                          (!write_file(other, "kept") || ::chmod(other.c_str(), 0444) != 0))
                          std::_Exit(4);
                      return write_whole(fd, "new");
                  });
              }),
              PERMISSION_DENIED);
    EXPECT_EQ(*read_file(other), "kept");
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"other.html", "page.html"}));
}

TEST_F(FileTest, WriteOfANewFileMeetsWhatIsAtTheNameAsAnyWriteDoes) {
    // The writer of a file expected to be new does not look at the name first: whatever
    // turns out to be there is replaced, kept or refused exactly as write_file_atomically
    // would, and no temporary is left.
    const std::string target = dir_ + "/target";
    ASSERT_TRUE(write_file(target, "someone else's file"));
    struct Case {
        const char* name;
        std::function<void(const std::string&)> put_there;
        const char* error;  // nullptr: the new file is written
    };
    // Only the first case can be linked straight away; the others meet EEXIST and go on to the
    // rename. The folder is writable and so passes check_replaceable, but a file cannot be renamed
    // over it, which gives EISDIR.
    const Case cases[] = {
        {"nothing.html", [](const std::string&) {}, nullptr},
        {"file.html", [](const std::string& path) { ASSERT_TRUE(write_file(path, "old")); },
         nullptr},
        {"link.html",
         [&](const std::string& path) { std::filesystem::create_symlink(target, path); }, nullptr},
        {"folder.html", [](const std::string& path) { std::filesystem::create_directory(path); },
         "Is a directory (os error 21)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/" + c.name;
        c.put_there(path);
        auto written = write_new_file_atomically(path, "page");
        if (c.error) {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().message, c.error);
            EXPECT_TRUE(std::filesystem::is_directory(path));
        } else {
            ASSERT_TRUE(written) << written.error().message;
            EXPECT_FALSE(std::filesystem::is_symlink(path));
            EXPECT_EQ(*read_file(path), "page");
        }
    }
    EXPECT_EQ(*read_file(target), "someone else's file");
    // The cases leave their files in place, so one list at the end checks them all for stray
    // temporaries.
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"file.html", "folder.html", "link.html",
                                                        "nothing.html", "target"}));

    // A file the user may not write is kept.
    const std::string kept = file_the_user_may_not_write("kept.html");
    EXPECT_EQ(write_error_as_ordinary_user([&] { return write_new_file_atomically(kept, "new"); }),
              PERMISSION_DENIED);
    EXPECT_EQ(*read_file(kept), "kept");
}

TEST_F(FileTest, TemporaryNamesAreRecognisedExactly) {
    struct Case {
        std::string name;
        bool temporary;
    };
    // A valid name is 12 bytes of prefix and 8 characters, 20 in all. The rows with capitals, the
    // final dot, the missing first dot and "tmq" also have 20 bytes, so the length check alone
    // cannot reject them.
    const Case cases[] = {
        {".skelda-tmp-0a1b2c3d", true},
        {".skelda-tmp-zzzzzzzz", true},
        {".skelda-tmp-0a1b2c3", false},    // too short
        {".skelda-tmp-0a1b2c3de", false},  // too long
        {".skelda-tmp-0A1B2C3D", false},   // capitals
        {".skelda-tmp-0a1b2c3.", false},
        {"skelda-tmp-0a1b2c3de", false},
        {".skelda-tmq-0a1b2c3d", false},
        {"page.html.skelda-partial", false},
        {"page.html", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_temporary_file_name(c.name), c.temporary) << c.name;
}

TEST_F(FileTest, LeftoverTemporariesAreRemovedAndNothingElse) {
    const std::string ours = ".skelda-tmp-0a1b2c3d";
    ASSERT_TRUE(write_file(dir_ + "/" + ours, "cut sh"));
    ASSERT_TRUE(write_file(dir_ + "/.skelda-tmp-0a1b2c3", "a user's"));
    ASSERT_TRUE(write_file(dir_ + "/page.html", "page"));
    ASSERT_TRUE(write_file(dir_ + "/page.html.skelda-partial", "a user's"));
    // The name has the right form, so only the check for a regular file keeps this folder.
    std::filesystem::create_directory(dir_ + "/.skelda-tmp-dddddddd");
    ASSERT_TRUE(write_file(dir_ + "/target", "t"));
    // Also the right form. The link is looked at without being followed; if it were followed, it
    // would pass for a regular file of this user and be removed.
    std::filesystem::create_symlink(dir_ + "/target", dir_ + "/.skelda-tmp-llllllll");
    std::vector<std::string> kept = {".skelda-tmp-0a1b2c3",      ".skelda-tmp-dddddddd",
                                     ".skelda-tmp-llllllll",     "page.html",
                                     "page.html.skelda-partial", "target"};
    // Giving a file away needs privilege, so this case runs only as root. Root could delete the
    // file, so it is the comparison of owners that keeps it.
    if (::geteuid() == 0) {
        // Another user's file of that form is not this program's.
        ASSERT_TRUE(write_file(dir_ + "/.skelda-tmp-oooooooo", "x"));
        ASSERT_EQ(
            ::chown((dir_ + "/.skelda-tmp-oooooooo").c_str(), testing::NOBODY, testing::NOBODY), 0);
        kept.push_back(".skelda-tmp-oooooooo");
        // The added name belongs before "page.html", and names_in returns a sorted list.
        std::sort(kept.begin(), kept.end());
    }
    remove_temporary_files(dir_);
    EXPECT_EQ(names_in(dir_), kept);
    remove_temporary_files(dir_ + "/missing");  // nothing to do, nothing thrown
}

}  // namespace
}  // namespace skelda
