/*
 * Builds real directory trees in a temporary folder, walks them and compares the delivered items
 * with what the file system itself says or with a list written out by hand. Trees come from file()
 * and folder(), and from make_chain() where a full path would be too long to name. Tests that only
 * need the result use walk_all(); those that act between two items, count, or run under a lowered
 * limit call next() themselves. Listing order is up to the system, so several tests gather the
 * paths in a set or map, which compares without regard to order.
 */
#include "types/walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/files.hpp"
#include "support/ordinary_user.hpp"
#include "support/temp_dir.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

using testing::listing;
using testing::run_as_ordinary_user;

// googletest constructs a new fixture for each test, so no test sees the entries another one made.
class WalkTest : public ::testing::Test {
  protected:
    // The parent folder must exist already: the stream does not throw when it cannot open the
    // file, so a missing folder() call would simply leave the entry out of the tree.
    void file(const std::string& relative) { std::ofstream(dir_ + "/" + relative) << "x"; }
    void folder(const std::string& relative) { fs::create_directories(dir_ + "/" + relative); }

    testing::TempDir temp_{"walk"};
    // Must stay below temp_: members are initialised in the order of their declaration, and this
    // one reads temp_.
    const std::string dir_ = temp_.path();
};

// Error items are kept in the list as well, so a caller has to check is_error() before it relies
// on the type.
std::vector<WalkItem> walk_all(const std::string& root) {
    std::vector<WalkItem> items;
    Walk walk(root);
    while (auto item = walk.next())
        items.push_back(*item);
    return items;
}

TEST_F(WalkTest, PreOrderDepthFirstInListingOrderWithEntryTypes) {
    // Enough names that a sorted walk and the listing order would almost surely differ.
    for (const char* name : {"zeta.md", "alpha.md", "mid", "b", "0.md", "Ω.md"})
        file(name);
    folder("sub/deeper");
    folder("empty");
    file("sub/x.md");
    file("sub/deeper/y.md");
    ::mkfifo((dir_ + "/pipe").c_str(), 0600);

    std::vector<WalkItem> items = walk_all(dir_);

    // Every entry of the tree once, with its type as lstat sees it.
    std::map<std::string, FileType> expected{{dir_, FileType::directory}};
    // The iterator does not report the directory it starts from, which is why the map begins with
    // dir_ already in it.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        FileType type = entry.is_directory()      ? FileType::directory
                        : entry.is_regular_file() ? FileType::regular
                                                  : FileType::other;
        expected[entry.path().string()] = type;
    }
    std::map<std::string, FileType> seen;
    for (const WalkItem& item : items) {
        EXPECT_FALSE(item.is_error()) << item.path;
        seen[item.path] = item.type;
    }
    // The map below would hide an entry delivered twice, since both land on one key; comparing the
    // counts first rules that out.
    ASSERT_EQ(items.size(), expected.size());
    EXPECT_EQ(seen, expected);

    // Pre-order: the root first; everything below a directory comes right after it, in
    // one block; and a directory's own entries come in the order of its listing.
    EXPECT_EQ(items.front().path, dir_);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].type != FileType::directory)
            continue;
        // The closing "/" keeps a sibling whose name merely begins the same, such as "subway"
        // beside "sub", from counting as an entry below it.
        const std::string prefix = items[i].path == dir_ ? dir_ + "/" : items[i].path + "/";
        size_t below = 0;
        while (i + 1 + below < items.size() && items[i + 1 + below].path.starts_with(prefix))
            ++below;
        // The run ends at the first path outside the directory, so a block broken up by a foreign
        // item comes out shorter than the full count. For "sub" it has to be 3: x.md, deeper and
        // deeper/y.md.
        EXPECT_EQ(below,
                  static_cast<size_t>(std::distance(fs::recursive_directory_iterator(items[i].path),
                                                    fs::recursive_directory_iterator())))
            << items[i].path;
        std::vector<std::string> children;
        // Keeps direct children only: below "sub", "deeper" has no further "/" after the prefix
        // and stays, while "deeper/y.md" has one and is dropped.
        for (size_t j = i + 1; j < i + 1 + below; ++j)
            if (items[j].path.find('/', prefix.size()) == std::string::npos)
                children.push_back(items[j].path.substr(prefix.size()));
        EXPECT_EQ(children, listing(items[i].path)) << items[i].path;
    }
}

TEST_F(WalkTest, RootIsFollowedButLinksBelowItAreNot) {
    folder("real/inner");
    file("real/note.md");
    file("real/inner/deep.md");
    fs::create_symlink(dir_ + "/real/inner", dir_ + "/real/to-dir");
    fs::create_symlink(dir_ + "/real/note.md", dir_ + "/real/lien.md");
    // The target does not exist. The link must still come out as a symlink and not as an error,
    // because its target is never looked up.
    fs::create_symlink(dir_ + "/nowhere", dir_ + "/real/broken");
    fs::create_symlink(dir_ + "/real", dir_ + "/root-link");

    std::map<std::string, FileType> seen;
    for (const WalkItem& item : walk_all(dir_ + "/root-link/")) {
        ASSERT_FALSE(item.is_error()) << item.path;
        seen[item.path] = item.type;
    }
    // The root is given with its "/", so the expected paths append the names directly; a walk
    // adding another one would yield "root-link//inner" and fail. No path below "to-dir" is
    // listed, so entering that link would fail too.
    std::string root = dir_ + "/root-link/";
    std::map<std::string, FileType> expected{
        {root, FileType::directory},
        {root + "inner", FileType::directory},
        {root + "inner/deep.md", FileType::regular},
        {root + "note.md", FileType::regular},
        {root + "to-dir", FileType::symlink},
        {root + "lien.md", FileType::symlink},
        {root + "broken", FileType::symlink},
    };
    EXPECT_EQ(seen, expected);
}

using ItemFields = std::tuple<std::string, FileType, int>;

TEST_F(WalkTest, AWalkBelowAListedFolderGivesWhatTheWholeWalkGivesAfterIt) {
    for (const char* name : {"a.md", "sub/b.md", "sub/deeper/c.md", "sub/deeper/d", "other/e.md"}) {
        // For "a.md" the parent path is empty, and folder("") then names dir_ itself, which exists
        // and is left as it is.
        folder(fs::path(name).parent_path().string());
        file(name);
    }
    folder("sub/empty");
    fs::create_symlink(dir_ + "/other", dir_ + "/sub/link");
    const std::vector<WalkItem> whole = walk_all(dir_);
    std::size_t folders = 0;
    // Starts at 1 because item 0 is the root, which no other walk listed.
    for (std::size_t i = 1; i < whole.size(); ++i) {
        if (whole[i].type != FileType::directory)
            continue;
        ++folders;
        std::vector<ItemFields> below;
        Walk walk = Walk::below(whole[i].path);
        while (auto item = walk.next())
            below.emplace_back(item->path, item->type, item->error);
        const std::string prefix = whole[i].path + "/";
        std::vector<ItemFields> after;
        // Pre-order puts everything below a folder directly behind it, so the first path without
        // the prefix ends the block.
        for (std::size_t j = i + 1; j < whole.size() && whole[j].path.starts_with(prefix); ++j)
            after.emplace_back(whole[j].path, whole[j].type, whole[j].error);
        EXPECT_EQ(below, after) << whole[i].path;
    }
    // sub, sub/deeper, sub/empty and other. The count shows that the comparisons above really ran;
    // sub/link is a symlink and is not among them.
    EXPECT_EQ(folders, 4u);

    // A folder swapped for a link to another folder after the listing is not followed.
    fs::remove_all(dir_ + "/sub");
    // remove_all deleted the link inside "sub" without touching its target, so "other" still holds
    // e.md, and a walk that followed the new link would deliver it instead of an error.
    fs::create_symlink(dir_ + "/other", dir_ + "/sub");
    Walk walk = Walk::below(dir_ + "/sub");
    auto item = walk.next();
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->is_error());
    EXPECT_EQ(item->path, dir_ + "/sub");
    EXPECT_FALSE(walk.next());
}

TEST_F(WalkTest, ARootThatIsAFileIsTheOnlyItem) {
    file("lone.md");
    auto items = walk_all(dir_ + "/lone.md");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, FileType::regular);
    EXPECT_FALSE(items[0].is_error());
}

TEST_F(WalkTest, AMissingRootIsOneErrorItemWithItsPath) {
    // The trailing "/" must survive in the error item, since the root is reported as it was given.
    auto items = walk_all(dir_ + "/images/");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].is_error());
    EXPECT_EQ(items[0].error, ENOENT);
    EXPECT_EQ(items[0].path, dir_ + "/images/");
}

TEST_F(WalkTest, SkippedDirectoryIsNotEntered) {
    folder("keep");
    folder("skip/inside");
    file("keep/a.md");
    file("skip/b.md");
    std::set<std::string> seen;
    Walk walk(dir_);
    while (auto item = walk.next()) {
        // skip_directory() acts on the item just returned, so it has to be called before the next
        // call of next(). "skip" itself is still delivered; only what lies below it is missing
        // from the expected set.
        seen.insert(item->path);
        if (item->path == dir_ + "/skip")
            walk.skip_directory();
        if (item->path == dir_ + "/keep/a.md")
            walk.skip_directory();  // not a directory: no effect
    }
    EXPECT_EQ(seen,
              (std::set<std::string>{dir_, dir_ + "/keep", dir_ + "/keep/a.md", dir_ + "/skip"}));
}

TEST_F(WalkTest, UnreadableFolderIsAnErrorItemAndTheWalkGoesOn) {
    folder("locked/hidden");
    folder("open");
    file("open/visible.md");
    // The walk below runs as another user, who needs access to the root and to "open"; only
    // "locked" may refuse. The superuser would pass the permission bits and get no error.
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(dir_ + "/open", fs::perms::all);
    fs::permissions(dir_ + "/locked", fs::perms::none);
    std::string out = run_as_ordinary_user([&] {
        std::string lines;
        Walk walk(dir_);
        while (auto item = walk.next())
            lines += std::to_string(item->error) + " " + item->path + "\n";
        return lines;
    });
    // Restores access so that the folder can be read and deleted again.
    fs::permissions(dir_ + "/locked", fs::perms::owner_all);
    EXPECT_NE(out.find(std::to_string(EACCES) + " " + dir_ + "/locked\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("0 " + dir_ + "/open/visible.md\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("hidden"), std::string::npos) << out;
}

// Builds a chain of `depth` directories named "d" below `dir` without ever naming a long path.
void make_chain(const std::string& dir, int depth, const char* leaf_file) {
    // Each step works relative to the open descriptor of the current level and closes it once the
    // child is open, so two descriptors suffice for any depth.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
        ::mkdirat(fd, "d", 0755);
        int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = child;
    }
    ::close(::openat(fd, leaf_file, O_WRONLY | O_CREAT, 0644));
    ::close(fd);
}

// Removes such a chain one level at a time by moving the grandchild up, so that no path
// gets long.
void remove_chain(const std::string& dir) {
    std::string top = dir + "/d", grandchild = dir + "/d/d", moved = dir + "/up";
    // One pass shortens the chain by one: d/d moves to "up" with all below it, the emptied "d" is
    // deleted, and "up" becomes the new "d". It ends when "d" has no "d" inside, leaving the level
    // with the leaf file for the last remove_all.
    while (::access(grandchild.c_str(), F_OK) == 0) {
        ::rename(grandchild.c_str(), moved.c_str());
        fs::remove_all(top);
        ::rename(moved.c_str(), top.c_str());
    }
    fs::remove_all(top);
}

// Lowers the limit of open files for the lifetime of the object.
class FileLimit {
  public:
    explicit FileLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        // Only the soft limit changes. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

  private:
    rlimit saved_{};
};

TEST_F(WalkTest, DeepTreeNeedsOneDescriptorAtATime) {
    // 1,500 levels keep every path below the system's length limit.
    constexpr int DEPTH = 1500;
    make_chain(dir_, DEPTH, "fond.md");
    size_t directories = 0, files = 0, errors = 0;
    {
        // The inner block confines the limit to the walk: the destructor restores the old one
        // before remove_chain() runs.
        FileLimit limit(16);  // a walk holding one descriptor per level would fail at once
        Walk walk(dir_);
        while (auto item = walk.next()) {
            errors += item->is_error();
            directories += !item->is_error() && item->type == FileType::directory;
            files += !item->is_error() && item->type == FileType::regular;
        }
    }
    remove_chain(dir_);
    EXPECT_EQ(errors, 0u);
    // The root counts as well: 1,500 levels give 1,501 directories.
    EXPECT_EQ(directories, DEPTH + 1u);
    EXPECT_EQ(files, 1u);
}

TEST_F(WalkTest, PathsTooLongForTheSystemAreErrorItemsNotACrash) {
    constexpr int DEPTH = 10000;
    make_chain(dir_, DEPTH, "fond.md");
    std::vector<WalkItem> errors;
    size_t items = 0;
    {
        FileLimit limit(16);
        Walk walk(dir_);
        while (auto item = walk.next()) {
            ++items;
            if (item->is_error())
                errors.push_back(*item);
        }
    }
    remove_chain(dir_);
    // The chain has no side branches, so once one directory cannot be opened nothing is left to
    // walk, and the leaf file is never reached.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error, ENAMETOOLONG);
    // PATH_MAX includes the terminating null byte, so a path of exactly that many bytes is already
    // too long.
    EXPECT_GE(errors[0].path.size(), static_cast<size_t>(PATH_MAX));
    // Guards against a walk that gives up early. Each level adds the two bytes "/d", so 1,000
    // levels take about 2,000 bytes, well under the 4,096 of Linux.
    EXPECT_GT(items, 1000u);
}

}  // namespace
}  // namespace skelda
