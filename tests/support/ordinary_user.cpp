/*
 * Forks a child that gives up root, runs the work and sends its text through a pipe, which the
 * parent drains before reaping the child.
 */
#include "support/ordinary_user.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include "support/other_user.hpp"

namespace skelda::testing {

std::string run_as_ordinary_user(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        // The group goes first: after setuid the process would lack the right to change it.
        if (::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
            const std::string_view failed = "cannot become an ordinary user";
            ssize_t ignored = ::write(fds[1], failed.data(), failed.size());
            (void)ignored;
            ::_exit(3);
        }
        const std::string out = body();
        for (std::size_t at = 0; at < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + at, out.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    // The read ends only once every write end is closed, the parent's own included. Waiting first
    // could hang on a child blocked by a full pipe.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

}  // namespace skelda::testing
