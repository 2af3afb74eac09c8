// The recursive directory walk that the build uses for the notes and for the pictures.
//
// Depth first and in pre-order: the root comes first, and each directory's entries come
// right after it, before its next sibling. Within a directory the entries keep the order
// in which the operating system lists them; nothing is sorted. The root is followed when
// it is a symlink; symlinks below it are reported as symlinks and never followed. Problems
// (a missing root, a directory that cannot be read, an entry that vanished) are delivered
// as items, and the walk goes on with the next entry.
//
// The walk keeps its own stack instead of recursing, and holds at most one directory open:
// a directory is read whole and closed before the walk goes into any of its entries. A tree
// of any depth therefore uses neither stack nor file descriptors in proportion to its depth.
// Directories are opened by their full path, so a directory whose path is longer than the
// system allows yields an error item (ENAMETOOLONG) and is not entered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace skelda {

// The type of an entry as the walk sees it: from the directory listing, or from lstat when
// the listing does not say. Links are not followed, except for the root.
enum class FileType { regular, directory, symlink, other };

struct WalkItem {
    std::string path;  // raw bytes: the root as given, then root + "/" + names below it
                       // (no "/" added after a root that already ends in one)
    FileType type = FileType::other;  // meaningful only when error is 0
    int error = 0;                    // errno of the failure for an error item; 0 for an entry

    bool is_error() const { return error != 0; }
};

class Walk {
  public:
    explicit Walk(std::string root);

    // A walk of what lies below `dir`, a directory that another walk listed (its path as
    // that walk gave it): the same items, in the same order, as that walk gives after it
    // when it goes into it; `dir` itself is not an item, and is not followed if it has been
    // replaced by a symlink since. So the directories of one folder can be walked apart,
    // on several threads, and their items put together again in the walk's order.
    static Walk below(std::string dir);

    // The next item, or nothing once the whole tree has been delivered.
    std::optional<WalkItem> next();

    // Do not go into the directory that the last call of next() returned. Without effect
    // when that item was not a directory.
    void skip_directory() { descend_pending_ = false; }

  private:
    struct Child {
        std::string name;
        unsigned char d_type;
        int error;  // a failed listing, delivered in its place among the entries
    };
    struct Frame {
        std::size_t dir_length;  // the directory's path is path_[0, dir_length)
        std::vector<Child> children;
        std::size_t next = 0;
    };

    // Reads the directory whose path is path_ into a new frame; an error item on failure.
    std::optional<WalkItem> descend();

    std::string path_;  // path of the last entry returned
    std::vector<Frame> stack_;
    bool started_ = false;
    bool descend_pending_ = false;
    bool follow_root_ = true;
};

}  // namespace skelda
