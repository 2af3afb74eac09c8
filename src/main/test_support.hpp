// Helpers for the tests of src/main (header only, so that no test code enters the program):
// files, and running a program with a chosen argv[0] and environment,
// capturing its output and status.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "main/constants.hpp"

#include "support/files.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace skelda::testing {

struct ProgramRun {
    std::string out;
    std::string err;
    int status = -1;  // the exit status, or -1 when the program did not exit normally
};

// Runs `program` with `argv` (argv[0] included) and `env` (the test's own environment
// when empty), standard input from /dev/null. Output goes to files rather than pipes: a
// child the program leaves behind keeps its streams, and must not keep the test waiting.
inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& argv,
                              const std::vector<std::string>& env = {}) {
    TempDir capture;
    const std::string out_path = capture.path() + "/out";
    const std::string err_path = capture.path() + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> arguments = argv;
    std::vector<char*> c_argv;
    for (std::string& a : arguments)
        c_argv.push_back(a.data());
    c_argv.push_back(nullptr);
    std::vector<std::string> environment = env;
    std::vector<char*> c_env;
    for (std::string& e : environment)
        c_env.push_back(e.data());
    c_env.push_back(nullptr);
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, c_argv.data(),
                              env.empty() ? environ : c_env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + program);
    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    ProgramRun run;
    run.out = read_text(out_path);
    run.err = read_text(err_path);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return run;
}

// Reaps children that have ended (stand-ins a test started through run_push).
inline void reap_finished_children() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// The tests of the real program share its fixed output directory with every other test
// process on the machine that uses it (build and push tests, the build benchmarks); this
// lock, held for the whole test, keeps them apart.
class OutputDirLock {
  public:
    OutputDirLock()
        : fd_(::open("/tmp/skelda-output-dir.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    OutputDirLock(const OutputDirLock&) = delete;
    OutputDirLock& operator=(const OutputDirLock&) = delete;
    ~OutputDirLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }

  private:
    int fd_;
};

// Waits up to 20 s for a file to appear at `path`; false if it does not.
inline bool wait_for_file(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A directory "bin" holding an executable "rsync" that writes its arguments, one per
// line, to record/args, waits until record/release exists (30 s at most), then creates
// record/ended.
class StandIn {
  public:
    StandIn() {
        std::filesystem::create_directories(bin_dir());
        std::filesystem::create_directories(record_dir());
        write_text(program(),
                   "#!/bin/sh\n"
                   "PATH=/usr/bin:/bin\n"
                   "record='" +
                       record_dir() +
                       "'\n"
                       "printf '%s\\n' \"$@\" > \"$record/args.tmp\"\n"
                       "mv \"$record/args.tmp\" \"$record/args\"\n"
                       "i=0\n"
                       "while [ ! -e \"$record/release\" ] && [ $i -lt 600 ]; do\n"
                       "  sleep 0.05; i=$((i+1))\n"
                       "done\n"
                       ": > \"$record/ended\"\n");
        std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
    }
    std::string bin_dir() const { return dir_.path() + "/bin"; }
    std::string program() const { return bin_dir() + "/rsync"; }
    std::string record_dir() const { return dir_.path() + "/record"; }
    bool started() const { return std::filesystem::exists(record_dir() + "/args"); }
    bool ended() const { return std::filesystem::exists(record_dir() + "/ended"); }
    // The arguments the stand-in was given, once it has written them.
    std::string wait_for_arguments() const {
        return wait_for_file(record_dir() + "/args") ? read_text(record_dir() + "/args") : "";
    }
    void release() const { write_text(record_dir() + "/release", ""); }
    bool wait_until_ended() const { return wait_for_file(record_dir() + "/ended"); }

  private:
    TempDir dir_;
};

// Runs the program built with its notes root at SKELDA_FIXTURE_NOTES_ROOT. Whatever lies
// at the output directory before the test is moved aside and put back afterwards.
class RealProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        struct stat info {};
        if (::lstat(entry_.c_str(), &info) == 0) {
            ASSERT_EQ(::rename(entry_.c_str(), saved_.c_str()), 0) << "cannot move " << entry_;
            moved_ = true;
        }
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ + "images");
    }
    void TearDown() override {
        std::filesystem::remove_all(entry_);
        if (moved_)
            ::rename(saved_.c_str(), entry_.c_str());
        std::filesystem::remove_all(root_);
    }
    void note(const std::string& relative, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(root_ + relative).parent_path());
        write_text(root_ + relative, content);
    }
    std::set<std::string> output_files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out_))
            names.insert(entry.path().filename().string());
        return names;
    }
    ProgramRun build() { return run_program(SKELDA_FIXTURE_BINARY, {"skelda", "build"}); }

    OutputDirLock lock_;
    const std::string out_ = std::string(OUTPUT_DIR);
    const std::string entry_ = out_.substr(0, out_.size() - 1);
    const std::string saved_ = entry_ + ".saved-by-test-" + std::to_string(::getpid());
    const std::string root_ = SKELDA_FIXTURE_NOTES_ROOT;
    bool moved_ = false;
};

}  // namespace skelda::testing
