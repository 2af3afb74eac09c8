/*
 * Holds an exclusive flock on the output directory through a descriptor that OutputLock owns.
 * take_output_dir checks ownership, locks, then removes temporary files; a failed check or lock
 * returns its error with nothing removed.
 */
#include "main/output_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "main/constants.hpp"
#include "types/file.hpp"
#include "types/output_dir_guard.hpp"

namespace skelda {

OutputLock::~OutputLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

Result<std::optional<OutputLock>> OutputLock::take(const std::string& output_dir) {
    const int fd = ::open(output_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<OutputLock>();
        return std::unexpected(os_error(errno));
    }
    // From here the descriptor has an owner, so both error returns below close it, after os_error
    // has read errno.
    OutputLock lock(fd);
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        if (errno == EWOULDBLOCK) {
            return std::unexpected(Error{"another " + std::string(PROGRAM_NAME) +
                                             " build or push is using " + output_dir +
                                             ": wait for it to finish",
                                         {}});
        }
        return std::unexpected(os_error(errno));
    }
    // The move leaves -1 in the local lock, so its destructor closes nothing and the caller keeps
    // the flock.
    return std::optional<OutputLock>(std::move(lock));
}

Result<std::optional<OutputLock>> take_output_dir(const std::string& output_dir) {
    if (auto owned = check_output_dir_owned(output_dir); !owned)
        return std::unexpected(std::move(owned.error()));
    auto lock = OutputLock::take(output_dir);
    if (lock)
        remove_temporary_files(output_dir);
    return lock;
}

}  // namespace skelda
