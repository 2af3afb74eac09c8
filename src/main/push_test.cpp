// Publishing, with a stand-in for rsync that records its arguments and then waits to be
// released, so that a test can tell whether push waited for it.
#include "main/push.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "main/build_config.hpp"
#include "main/constants.hpp"
#include "main/test_support.hpp"
#include "support/other_user.hpp"
#include "types/output_dir_guard.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;
using namespace testing;

constexpr std::string_view TARGET = "jdr@example.org:/opt/jdr";

std::string expected_arguments(const std::string& output_dir, std::string_view target) {
    return "-avzh\n" + output_dir + "\n" + std::string(target) + "\n--delete\n" +
           "--remove-source-files\n";
}

// True when this process has no child at all, ended or not: nothing was started.
bool no_child_started() {
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

// A private output directory holding one page.
std::string make_site(const std::string& parent) {
    const std::string dir = parent + "/jdr";
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    write_text(dir + "/index.html", "<html></html>");
    return dir;
}

TEST(Push, StartsRsyncWithTheFiveArgumentsAndDoesNotWaitForIt) {
    TempDir work;
    StandIn rsync;
    const std::string output_dir = make_site(work.path()) + "/";
    std::ostringstream console;

    ASSERT_TRUE(run_push(output_dir, TARGET, rsync.program(), console));
    EXPECT_EQ(console.str(), "Envoi des données...\n");
    EXPECT_EQ(rsync.wait_for_arguments(), expected_arguments(output_dir, TARGET));
    EXPECT_FALSE(rsync.ended());  // push returned while rsync was still running

    rsync.release();
    ASSERT_TRUE(rsync.wait_until_ended());
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
}

// What counts as something to publish: a regular file anywhere below, reached through
// the user's own symlink if the directory is one.
TEST(Push, AcceptsAFileDeepBelowAndADirectoryReachedThroughTheUsersOwnLink) {
    TempDir work;
    const std::string deep = work.path() + "/deep";
    fs::create_directories(deep + "/a/b/c");
    fs::permissions(deep, fs::perms::owner_all);
    write_text(deep + "/a/b/c/carte.png", "png");
    const std::string link = work.path() + "/link";
    fs::create_directory_symlink(make_site(work.path()), link);

    for (const std::string& output_dir : {deep + "/", link + "/"}) {
        SCOPED_TRACE(output_dir);
        StandIn rsync;
        rsync.release();
        std::ostringstream console;
        ASSERT_TRUE(run_push(output_dir, TARGET, rsync.program(), console));
        EXPECT_EQ(rsync.wait_for_arguments(), expected_arguments(output_dir, TARGET));
        EXPECT_TRUE(rsync.wait_until_ended());
        while (::waitpid(-1, nullptr, 0) > 0) {
        }
    }
}

// A build killed while it replaced a page leaves the page's temporary file, perhaps cut
// short; push must not send it. Files of other names stay, however close.
TEST(Push, RemovesWhatAKilledBuildLeftBeforeRsyncStarts) {
    TempDir work;
    const std::string output_dir = make_site(work.path()) + "/";
    const std::string leftover = output_dir + ".skelda-tmp-0a1b2c3d";
    const std::vector<std::string> kept = {".skelda-tmp-0a1b2c3", ".skelda-tmp-0A1B2C3D",
                                           "skelda-tmp-0a1b2c3d.html"};
    write_text(leftover, "<html><body>coup");
    for (const std::string& name : kept)
        write_text(output_dir + name, "x");
    StandIn rsync;
    std::ostringstream console;

    ASSERT_TRUE(run_push(output_dir, TARGET, rsync.program(), console));
    EXPECT_EQ(rsync.wait_for_arguments(), expected_arguments(output_dir, TARGET));
    EXPECT_FALSE(fs::exists(fs::symlink_status(leftover)));
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(output_dir + name)) << name;

    rsync.release();
    ASSERT_TRUE(rsync.wait_until_ended());
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
}

TEST(Push, ProgramNotFoundOnThePathIsTheOperatingSystemError) {
    TempDir work;
    const std::string output_dir = make_site(work.path()) + "/";
    std::ostringstream console;
    Result<void> pushed =
        run_push(output_dir, TARGET, "skelda-test-no-such-program-on-path", console);
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().message, "No such file or directory (os error 2)");
    EXPECT_EQ(console.str(), "");
    EXPECT_TRUE(no_child_started());
}

// Each directory push must refuse, starting nothing: rsync would empty the server, or
// upload and then delete files that someone else put there.
TEST(Push, RefusesWithoutStartingAnything) {
    struct Case {
        std::string name;
        bool needs_root;  // to hand a file to another user
        // Prepares the case below `parent`; returns the output directory, with its "/".
        std::string (*prepare)(const std::string& parent);
        std::string message_part;
    };
    const std::vector<Case> cases = {
        {"missing", false, [](const std::string& p) { return p + "/jdr/"; }, "nothing to publish"},
        {"empty", false,
         [](const std::string& p) {
             fs::create_directory(p + "/jdr");
             fs::permissions(p + "/jdr", fs::perms::owner_all);
             return p + "/jdr/";
         },
         "nothing to publish"},
        {"only folders and a link to a file elsewhere", false,
         [](const std::string& p) {
             fs::create_directories(p + "/jdr/pages/vide");
             fs::permissions(p + "/jdr", fs::perms::owner_all);
             write_text(p + "/ailleurs.html", "x");
             fs::create_symlink(p + "/ailleurs.html", p + "/jdr/pages/lien.html");
             return p + "/jdr/";
         },
         "nothing to publish"},
        {"owned by another user", true,
         [](const std::string& p) {
             std::string dir = make_site(p);
             EXPECT_EQ(::chown(dir.c_str(), NOBODY, NOBODY), 0);
             return dir + "/";
         },
         "is not owned by you"},
        {"writable by everyone", false,
         [](const std::string& p) {
             std::string dir = make_site(p);
             fs::permissions(dir, fs::perms::all);
             return dir + "/";
         },
         "is writable by other users, who may have put files in it"},
        {"writable by the group", false,
         [](const std::string& p) {
             std::string dir = make_site(p);
             fs::permissions(dir, fs::perms::group_write, fs::perm_options::add);
             return dir + "/";
         },
         "is writable by other users, who may have put files in it"},
        {"a symlink planted by another user", true,
         [](const std::string& p) {
             std::string dir = make_site(p);
             fs::create_directory_symlink(dir, p + "/planted");
             EXPECT_EQ(::lchown((p + "/planted").c_str(), NOBODY, NOBODY), 0);
             return p + "/planted/";
         },
         "is a symbolic link owned by user 65534, not by you"},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) {
            skipped += " '" + c.name + "'";
            continue;
        }
        TempDir work;
        StandIn rsync;
        const std::string output_dir = c.prepare(work.path());
        std::ostringstream console;
        Result<void> pushed = run_push(output_dir, TARGET, rsync.program(), console);
        ASSERT_FALSE(pushed);
        EXPECT_NE(pushed.error().message.find(c.message_part), std::string::npos)
            << pushed.error().message;
        EXPECT_NE(pushed.error().message.find(output_dir), std::string::npos)
            << "the message names the directory: " << pushed.error().message;
        EXPECT_EQ(console.str(), "");
        EXPECT_TRUE(no_child_started());
        EXPECT_FALSE(rsync.started());
    }
    if (!skipped.empty())
        GTEST_SKIP() << "only root can give a file to another user; not run:" << skipped;
}

TEST(Push, NothingToPublishSaysToBuildFirst) {
    TempDir work;
    std::ostringstream console;
    Result<void> pushed = run_push(work.dir(), TARGET, "rsync", console);
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().message,
              "nothing to publish: " + work.dir() +
                  " holds no file, and sending it would empty the server; run `skelda build` "
                  "first");
}

// The program's own push works on the fixed output directory. The test uses it only when
// it is safe: it creates the directory if missing (and removes it only if it is then
// empty), adds a marker file of its own for the time of the test so that there is
// something to publish, and skips when the directory is not the user's own. The stand-in publishes
// nothing.
class ProgramPush : public ::testing::Test {
  protected:
    testing::OutputDirLock lock_;
    const std::string dir_ = std::string(OUTPUT_DIR);
    const std::string marker_ = dir_ + ".skelda-push-test-" + std::to_string(::getpid());
    bool created_dir_ = false;
    bool created_marker_ = false;

    void SetUp() override {
        const std::string entry = dir_.substr(0, dir_.size() - 1);
        struct stat info {};
        if (::lstat(entry.c_str(), &info) != 0 && errno == ENOENT)
            created_dir_ = ::mkdir(entry.c_str(), 0755) == 0;
        if (!fs::is_directory(dir_))
            GTEST_SKIP() << dir_ << " cannot be made; push is covered by the tests above";
        if (!check_output_dir_owned(dir_))
            GTEST_SKIP() << dir_ << " is not this user's own; push is covered by the tests above";
        write_text(marker_, "");
        created_marker_ = fs::exists(marker_);
        ASSERT_TRUE(created_marker_);
    }
    void TearDown() override {
        if (created_marker_)
            ::unlink(marker_.c_str());
        if (created_dir_)
            ::rmdir(dir_.c_str());  // fails, harmlessly, if someone else has put files there
    }
};

// One test, so that no two processes of this suite share the directory at a time.
TEST_F(ProgramPush, FindsRsyncOnThePathEndsBeforeItOrReportsItMissing) {
    StandIn rsync;
    testing::ProgramRun run =
        testing::run_program(SKELDA_BINARY, {"skelda", "push"}, {"PATH=" + rsync.bin_dir()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Envoi des données...\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(rsync.wait_for_arguments(), expected_arguments(dir_, REMOTE_TARGET));
    EXPECT_FALSE(rsync.ended());
    rsync.release();
    EXPECT_TRUE(rsync.wait_until_ended());

    TempDir empty;
    run = testing::run_program(SKELDA_BINARY, {"skelda", "push"}, {"PATH=" + empty.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error: No such file or directory (os error 2)\n");
}

}  // namespace
}  // namespace skelda
