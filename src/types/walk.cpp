/*
 * Walks a directory tree depth first, giving one item per call of next(): a directory comes before
 * its contents, and siblings come in the order the system lists them. Reading a directory is put
 * off until the call after the one that returned it, when descend() lists it whole into a new
 * frame on the stack. path_ is shared by all these steps: it names the current item, and is cut
 * back to the frame's directory before each child is added. Errors come back as items, and the
 * walk goes on after them.
 */
#include "types/walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

namespace skelda {
namespace {

FileType type_of_mode(mode_t mode) {
    if (S_ISREG(mode))
        return FileType::regular;
    if (S_ISDIR(mode))
        return FileType::directory;
    if (S_ISLNK(mode))
        return FileType::symlink;
    return FileType::other;
}

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

Walk::Walk(std::string root) : path_(std::move(root)) {}

// Starts as if `dir` had already been returned, so the first item is one of its children, or an
// error if it cannot be opened.
Walk Walk::below(std::string dir) {
    Walk walk(std::move(dir));
    walk.started_ = true;
    walk.descend_pending_ = true;
    walk.follow_root_ = false;
    return walk;
}

std::optional<WalkItem> Walk::next() {
    if (!started_) {
        started_ = true;
        struct stat info {};
        // stat() follows a symlink, so a root that links to a directory is walked as one.
        if (::stat(path_.c_str(), &info) != 0)
            return WalkItem{path_, FileType::other, errno};
        FileType type = type_of_mode(info.st_mode);
        descend_pending_ = type == FileType::directory;
        return WalkItem{path_, type, 0};
    }
    if (descend_pending_) {
        descend_pending_ = false;
        // A directory that cannot be opened is thus given twice: first as a directory without
        // error, then with the error.
        if (auto error = descend())
            return error;
    }
    while (!stack_.empty()) {
        Frame& frame = stack_.back();
        if (frame.next == frame.children.size()) {
            stack_.pop_back();
            continue;
        }
        Child child = std::move(frame.children[frame.next++]);
        // Drops whatever the previous child and its descendants added: after "a/b/c", a frame for
        // "a" cuts back to length 1, and the next child "d" gives "a/d".
        path_.resize(frame.dir_length);
        // The listing itself broke off here, so the error is reported under the directory's own
        // path.
        if (child.error != 0)
            return WalkItem{path_, FileType::other, child.error};
        if (path_.empty() || path_.back() != '/')
            path_ += '/';
        path_ += child.name;

        FileType type = FileType::other;
        switch (child.d_type) {
            case DT_REG:
                type = FileType::regular;
                break;
            case DT_DIR:
                type = FileType::directory;
                break;
            case DT_LNK:
                type = FileType::symlink;
                break;
            case DT_UNKNOWN: {
                struct stat info {};
                // Some file systems do not tell the type in the listing. lstat() keeps a symlink a
                // symlink, so it is not descended into.
                if (::lstat(path_.c_str(), &info) != 0)
                    return WalkItem{path_, FileType::other, errno};
                type = type_of_mode(info.st_mode);
                break;
            }
            default:
                break;
        }
        descend_pending_ = type == FileType::directory;
        return WalkItem{path_, type, 0};
    }
    return std::nullopt;
}

std::optional<WalkItem> Walk::descend() {
    // Only the root may be reached through a symlink; a directory below it that has been
    // replaced by a link since it was listed is not entered.
    int flags =
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (stack_.empty() && follow_root_ ? 0 : O_NOFOLLOW);
    int fd = ::open(path_.c_str(), flags);
    if (fd < 0)
        return WalkItem{path_, FileType::other, errno};
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        // Saved first, as close() may change errno. The descriptor is closed by hand only here:
        // once fdopendir() succeeds, closedir() does it.
        int error = errno;
        ::close(fd);
        return WalkItem{path_, FileType::other, error};
    }
    Frame frame{path_.size(), {}, 0};
    for (;;) {
        // readdir() returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            // Placed after the entries already read, so those are still returned before the error.
            if (errno != 0)
                frame.children.push_back(Child{{}, DT_UNKNOWN, errno});
            break;
        }
        if (!is_dot_or_dot_dot(entry->d_name))
            frame.children.push_back(Child{entry->d_name, entry->d_type, 0});
    }
    ::closedir(dir);
    // The directory is closed by now, so a deep tree does not hold one open descriptor per level.
    stack_.push_back(std::move(frame));
    return std::nullopt;
}

}  // namespace skelda
