/*
 * Decides whether a path can serve as the user's own output directory by looking at it twice:
 * lstat for the entry itself, then stat for what it leads to. A missing entry passes at once;
 * otherwise the link's owner, the kind of the target, its owner and its permission bits are
 * checked in that order, and the first failure becomes the error.
 */
#include "types/output_dir_guard.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace skelda {
namespace {

// `path` without its final slashes, so that lstat looks at a symlink itself rather than
// at what it points to ("/tmp/jdr/" would follow a link named jdr).
std::string without_final_slashes(const std::string& path) {
    size_t end = path.find_last_not_of('/');
    // "/tmp/jdr//" gives "/tmp/jdr". A path made of slashes alone has no other character to find
    // and is kept as "/", while an empty path stays empty.
    return end == std::string::npos ? path.substr(0, 1) : path.substr(0, end + 1);
}

Error refusal(const std::string& path, const std::string& problem, const std::string& remedy) {
    return Error{path + " " + problem + ": " + remedy, {}};
}

}  // namespace

Result<void> check_output_dir_owned(const std::string& path) {
    const std::string entry = without_final_slashes(path);
    // The effective user, since that is the one to whom newly created files belong.
    const uid_t me = ::geteuid();
    struct stat link {};
    if (::lstat(entry.c_str(), &link) != 0) {
        if (errno == ENOENT)
            return {};
        return std::unexpected(Error{"cannot check " + path + ": " + os_error_message(errno), {}});
    }
    // A link of the user's own goes on to the checks of its target.
    if (S_ISLNK(link.st_mode) && link.st_uid != me) {
        return std::unexpected(refusal(
            path,
            "is a symbolic link owned by user " + std::to_string(link.st_uid) + ", not by you",
            "remove it or have its owner remove it, then try again"));
    }
    struct stat target {};
    if (::stat(entry.c_str(), &target) != 0) {
        // Saved before any string is built, since an allocation or a library call may change
        // errno.
        int error = errno;
        // The lstat above found an entry, so a missing file here means that the link's target is
        // missing.
        if (error == ENOENT) {
            return std::unexpected(
                refusal(path, "is a symbolic link to nothing", "remove it, then try again"));
        }
        return std::unexpected(Error{"cannot check " + path + ": " + os_error_message(error), {}});
    }
    if (!S_ISDIR(target.st_mode))
        return std::unexpected(refusal(path, "is not a directory", "move it away, then try again"));
    if (target.st_uid != me) {
        return std::unexpected(
            refusal(path, "is not owned by you but by user " + std::to_string(target.st_uid),
                    "remove it or have its owner remove it, then try again"));
    }
    // The sticky bit makes no exception: mode 01777 is refused like 0777, because others can still
    // add files. Mode 0755 has neither write bit and passes.
    if ((target.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::unexpected(refusal(
            path, "is writable by other users, who may have put files in it",
            "check its contents, make it private with `chmod go-w " + path + "`, then try again"));
    }
    return {};
}

}  // namespace skelda
