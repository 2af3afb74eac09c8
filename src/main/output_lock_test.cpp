// One build or push at a time on an output directory: in one process through the lock
// itself and the two commands, and with the real program in two processes (build while a
// build runs, push while a build runs, build and push while the rsync a push started runs).
#include "main/output_lock.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "main/build.hpp"
#include "main/constants.hpp"
#include "main/push.hpp"
#include "main/test_support.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;
using testing::StandIn;
using testing::TempDir;
using testing::write_text;

std::string held_message(const std::string& output_dir) {
    return "another skelda build or push is using " + output_dir + ": wait for it to finish";
}

// A private output directory holding one page.
std::string private_site(const TempDir& work) {
    const std::string dir = work.path() + "/jdr/";
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms::owner_all);
    write_text(dir + "index.html", "<html></html>");
    return dir;
}

TEST(OutputLock, OneHolderAtATimeUntilItGoes) {
    TempDir work;
    const std::string dir = private_site(work);
    {
        auto first = OutputLock::take(dir);
        ASSERT_TRUE(first && *first) << (first ? "" : first.error().message);
        auto second = OutputLock::take(dir);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().message, held_message(dir));
        EXPECT_TRUE(second.error().causes.empty());
    }
    auto after = OutputLock::take(dir);
    EXPECT_TRUE(after && *after) << "released when its holder goes";
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "index.html");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "the lock adds no file to the site";
}

TEST(OutputLock, NothingToLockWhereNothingIsAndAnErrorWhereNoDirectoryIs) {
    TempDir work;
    auto missing = OutputLock::take(work.path() + "/absent/");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);

    write_text(work.path() + "/fichier", "x");
    auto file = OutputLock::take(work.path() + "/fichier");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message, "Not a directory (os error 20)");
}

// In one process: what is held stops a build before it writes anything, and a push before
// it starts rsync.
TEST(OutputLock, HeldLockStopsABuildAndAPushBeforeTheyDoAnything) {
    TempDir work;
    const std::string dir = private_site(work);
    const std::string notes = work.path() + "/notes/";
    fs::create_directories(notes + "images");
    write_text(notes + "Une aventure de Vastmoor.md", "Bienvenue.\n");
    auto held = OutputLock::take(dir);
    ASSERT_TRUE(held && *held);

    std::ostringstream console;
    auto built = run_build(BuildPaths{notes, dir}, console);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, held_message(dir));
    EXPECT_EQ(console.str(), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    StandIn rsync;
    auto pushed = run_push(dir, "jdr@example.org:/opt/jdr", rsync.program(), console);
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().message, held_message(dir));
    EXPECT_EQ(console.str(), "");
    EXPECT_FALSE(rsync.started());
}

// The real program, started and left running: its standard output is a pipe of one page
// that the test does not read, so a build that prints more than that holds its lock, stuck
// on a line, until the test drains it.
class RunningBuild {
  public:
    explicit RunningBuild(const std::string& program) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        read_end_ = fds[0];
        ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> arguments = {"skelda", "build"};
        std::vector<char*> argv = {arguments[0].data(), arguments[1].data(), nullptr};
        const int error =
            ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (error != 0)
            throw std::runtime_error("cannot start " + program);
    }
    RunningBuild(const RunningBuild&) = delete;
    RunningBuild& operator=(const RunningBuild&) = delete;
    ~RunningBuild() {
        if (pid_ > 0)
            finish();
        ::close(read_end_);
    }

    // Waits until the build has printed something: it has taken its lock by then.
    bool wait_until_printing() const {
        pollfd readable{read_end_, POLLIN, 0};
        return ::poll(&readable, 1, 20000) == 1;
    }
    // Whether the build is still running.
    bool running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    // Reads everything the build prints until it ends; its exit status, or -1.
    int finish() {
        char buffer[4096];
        while (::read(read_end_, buffer, sizeof buffer) > 0) {
        }
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int read_end_ = -1;
};

// Whether nobody holds the lock on `dir`: taken and given back at once. Only for when no
// build or push of the test may be starting, since it would stop it.
bool lock_is_free(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

bool wait_until_lock_is_free(const std::string& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!lock_is_free(dir)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

using RealProgramLock = testing::RealProgram;

// Adds a failure unless `run` (named `what`) stopped at once on the lock of `output_dir`:
// status 1, nothing on the standard output, the one-line error.
void expect_stopped_by_lock(const testing::ProgramRun& run, const std::string& output_dir,
                            std::string_view what) {
    EXPECT_EQ(run.status, 1) << what;
    EXPECT_TRUE(run.out.empty()) << what << ": " << run.out.substr(0, 300);
    EXPECT_EQ(run.err, "Error: " + held_message(output_dir) + "\n") << what;
}

// One test, so that no two processes of the suite share the fixed output directory.
TEST_F(RealProgramLock, ASecondBuildOrPushStopsAtOnceWhileTheFirstRuns) {
    // Enough notes, with long names, that the build's lines overflow the pipe many times.
    note("Une aventure de Vastmoor.md", "Bienvenue. #lieu\n");
    for (int i = 0; i < 300; ++i)
        note("Un dossier au nom assez long/Une note au nom assez long pour remplir la ligne " +
                 std::to_string(i) + ".md",
             "Texte. #pnj\n");
    StandIn rsync;
    auto push = [&] {
        return testing::run_program(SKELDA_FIXTURE_BINARY, {"skelda", "push"},
                                    {"PATH=" + rsync.bin_dir()});
    };

    {
        SCOPED_TRACE("build while a build runs, then push while it runs");
        RunningBuild first(SKELDA_FIXTURE_BINARY);
        ASSERT_TRUE(first.wait_until_printing());
        expect_stopped_by_lock(build(), out_, "the second build");
        expect_stopped_by_lock(push(), out_, "the push");
        EXPECT_FALSE(rsync.started());
        EXPECT_TRUE(first.running()) << "the first build was not disturbed";
        EXPECT_EQ(first.finish(), 0);
    }
    EXPECT_TRUE(output_files().contains("tags.html"));

    {
        SCOPED_TRACE("build and push while the rsync of a push runs");
        testing::ProgramRun pushed = push();
        EXPECT_EQ(pushed.status, 0);
        EXPECT_EQ(pushed.out, "Envoi des données...\n");
        ASSERT_NE(rsync.wait_for_arguments(), "");
        expect_stopped_by_lock(build(), out_, "the build");
        expect_stopped_by_lock(push(), out_, "the second push");
        EXPECT_FALSE(rsync.ended());
        rsync.release();
        ASSERT_TRUE(rsync.wait_until_ended());
    }
    ASSERT_TRUE(wait_until_lock_is_free(out_)) << "the lock ends with rsync";
    testing::ProgramRun built = build();
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");
}

}  // namespace
}  // namespace skelda
