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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

extern char** environ;

namespace skelda::testing {

inline void write_text(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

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

}  // namespace skelda::testing
