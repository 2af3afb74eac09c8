/*
 * Support for tests that run builds under unusual conditions, written mostly on raw system calls.
 * A Campaign owns a scratch folder with a notes root and the path of an output directory; a build
 * can be run on it twice, with one and with several threads, and the results compared. Helpers
 * that set up or read files throw on failure, while cleanup gives up silently, since it also runs
 * in a destructor. Mismatches between builds are recorded as test failures, so that one run
 * reports them all.
 */
#include "fault_support.hpp"

#include <sys/mount.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "support/first_difference.hpp"
#include "types/asset/embedded_assets.hpp"

namespace skelda::faults {
namespace {

// Reads errno itself, so no other call that may change errno should come between the failure and
// this one.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool is_directory_at(int dir_fd, const dirent* entry) {
    // Some file systems do not report the type in the listing, so it has to be asked for. Links
    // are not followed: a link to a folder counts as a file, and it is the link that gets
    // unlinked.
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat info {};
    return ::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
}

// Unlinks every entry of `dir_fd` that is not a folder and returns the name of one
// folder left in it, or "" when none is.
std::string empty_of_files(int dir_fd) {
    // A second descriptor is opened because closedir() closes the one it was given, while the
    // caller still needs dir_fd. Opening "." anew, unlike dup(), also starts with its own read
    // position, so repeated calls list from the beginning.
    int listing_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be listed looks like one without subfolders. The caller then tries to
    // remove it and stops if that fails.
    if (listing_fd < 0)
        return {};
    DIR* dir = ::fdopendir(listing_fd);
    if (dir == nullptr) {
        ::close(listing_fd);
        return {};
    }
    std::string folder;
    while (const dirent* entry = ::readdir(dir)) {
        if (is_dot_or_dot_dot(entry->d_name))
            continue;
        if (is_directory_at(dir_fd, entry)) {
            // Only the first folder is remembered; the others turn up in later calls, once
            // remove_tree() has removed this one and come back.
            if (folder.empty())
                folder = entry->d_name;
        } else {
            ::unlinkat(dir_fd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
    return folder;
}

// What a build leaves to see, for comparing two builds.
struct BuildOutcome {
    Result<void> result;
    std::string error;  // its message and causes; empty on success
    std::string console;
    std::map<std::string, std::string> files;  // output directory: name, then bytes
};

BuildOutcome build_outcome(const Campaign& campaign, LineConsole& console, unsigned threads) {
    BuildOutcome outcome;
    outcome.result = run_build(campaign.paths(), console, threads);
    if (!outcome.result) {
        outcome.error = outcome.result.error().message;
        for (const std::string& cause : outcome.result.error().causes)
            outcome.error += "\ncaused by: " + cause;
    }
    outcome.console = console.text();
    // read_whole() throws on a folder, so the output directory is expected to hold files only.
    for (const std::string& name : names_in(campaign.output))
        outcome.files[name] = read_whole(campaign.output + name);
    return outcome;
}

}  // namespace

Result<void> build_on_one_and_several_threads(const Campaign& campaign, LineConsole& console) {
    struct stat info {};
    // Both builds must start from nothing to be comparable, so a leftover directory is an error of
    // the test setup and throws. lstat() also notices a dangling link.
    if (::lstat(campaign.output.c_str(), &info) == 0)
        throw std::runtime_error("the output directory exists before the first build");
    LineConsole one_thread_console;
    const BuildOutcome one = build_outcome(campaign, one_thread_console, 1);
    // Puts the second build in the same starting position. Its output is left in place for the
    // calling test to look at.
    remove_tree(campaign.output);
    // The caller's console sees this build alone; the first one wrote to a console of its own.
    BuildOutcome several = build_outcome(campaign, console, COMPARED_THREADS);
    EXPECT_EQ(several.error, one.error);
    EXPECT_TRUE(several.console == one.console)
        << "console: " << testing::first_difference(one.console, several.console);
    for (const auto& [name, bytes] : one.files) {
        const auto found = several.files.find(name);
        if (found == several.files.end())
            ADD_FAILURE() << name << " is written only on one thread";
        else if (found->second != bytes)
            ADD_FAILURE() << name << ": " << testing::first_difference(bytes, found->second);
    }
    // The loop above finds missing and differing files; this one finds the files that only the
    // second build wrote.
    for (const auto& [name, bytes] : several.files) {
        if (!one.files.contains(name))
            ADD_FAILURE() << name << " is written only on several threads";
    }
    // The move is spelled out because a member of a local variable is not moved from implicitly on
    // return.
    return std::move(several.result);
}

// Walks the tree in a loop with names relative to an open descriptor, closing each folder's
// descriptor when it moves on. Depth is therefore limited neither by the call stack, nor by the
// longest allowed path, nor by the number of open descriptors. Errors are not reported; what
// cannot be removed stays.
void remove_tree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // The names of the folders between `path` and `fd`, outermost first.
    std::vector<std::string> below;
    // Each round empties the current folder of files, then goes down into a subfolder or, if none
    // is left, up again. For path/a/b, `below` grows to {a, b}; b is removed from within a, then a
    // from within path, and with `below` empty the loop ends and path itself is removed.
    for (;;) {
        // The tests run as root, which no permission bit stops; others get their own
        // unreadable folders back in a readable state first.
        ::fchmod(fd, 0700);
        std::string folder = empty_of_files(fd);
        if (!folder.empty()) {
            int child =
                ::openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                // Cannot go in (a mount point that is busy, for instance): give up here.
                ::unlinkat(fd, folder.c_str(), AT_REMOVEDIR);
                break;
            }
            ::close(fd);
            fd = child;
            below.push_back(std::move(folder));
            continue;
        }
        if (below.empty())
            break;
        // The parent is reached through the child, so it must be opened before the child's
        // descriptor is closed.
        int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (parent < 0)
            return;
        fd = parent;
        if (::unlinkat(fd, below.back().c_str(), AT_REMOVEDIR) != 0)
            break;  // something keeps it (a mount point): leave the rest rather than spin
        below.pop_back();
    }
    ::close(fd);
    ::rmdir(path.c_str());
}

// Creates the file or empties an existing one; folders on the way must exist. With AT_FDCWD as
// dir_fd, `name` may be any path.
void write_at(int dir_fd, const std::string& name, std::string_view content) {
    int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot create " + name);
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            fail("cannot write " + name);
        }
        // write() may take fewer bytes than offered, so the rest is offered again until nothing is
        // left.
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0)
        fail("cannot close " + name);
}

void write_file_at_path(const std::string& path, std::string_view content) {
    write_at(AT_FDCWD, path, content);
}

std::string read_whole(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open " + path);
    struct stat info {};
    ::fstat(fd, &info);
    // The reported size is only a first guess: files under /proc say 0, and a file may grow while
    // it is read.
    std::string content(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    for (;;) {
        // Keeps room in the buffer, because a read of zero bytes returns 0 and would look like the
        // end of the file. A file of 10 bytes fills the buffer, which grows to 65546; the next
        // read returns 0, and the content is cut back to 10.
        if (done == content.size())
            content.resize(done + 65536);
        ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // close() may change errno, which fail() still needs.
            int error = errno;
            ::close(fd);
            errno = error;
            if (n < 0)
                fail("cannot read " + path);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    return content;
}

// A sorted set, so that comparisons do not depend on the order in which the folder lists its
// entries.
std::set<std::string> names_in(const std::string& dir) {
    const std::vector<std::string> names = listing(dir);
    return {names.begin(), names.end()};
}

// Works on its own copy of `names`; an asset name that is already in it is not doubled.
std::set<std::string> site_with(std::set<std::string> names) {
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS)
        names.insert(std::string(asset.file_name));
    return names;
}

ScratchDir::ScratchDir() : TempDir("faults") {
    // The size is a ceiling; a tmpfs takes memory only for what is written into it.
    if (::geteuid() == 0 &&
        ::mount("tmpfs", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2g,mode=0700") == 0)
        mounted_ = true;
}

// Empties the folder before the temporary folder's own removal, which then finds it gone: a
// tree too deep for a recursive removal is taken apart one folder at a time.
ScratchDir::~ScratchDir() {
    // Detaching works even while something in the mount is still open, and the whole tree goes
    // with it, with no need to walk it. If it fails, the contents are removed one by one below.
    if (mounted_ && ::umount2(path().c_str(), MNT_DETACH) == 0) {
        ::rmdir(path().c_str());
        return;
    }
    remove_tree(path());
}

// Both paths derive from scratch.dir(), so scratch has to be initialised before them. They end in
// a slash because names are appended directly. The output directory is not created here, which
// build_on_one_and_several_threads() relies on.
Campaign::Campaign() : notes(scratch.dir() + "notes/"), output(scratch.dir() + "site/") {
    if (::mkdir(notes.c_str(), 0755) != 0 || ::mkdir((notes + "images").c_str(), 0755) != 0)
        fail("cannot create the notes root");
}

// Apart from "images", folders in `relative` must have been made by the test, as none are created
// here.
void Campaign::note(const std::string& relative, std::string_view content) const {
    write_file_at_path(notes + relative, content);
}

// Receives single characters and passes them to xsputn(), so that line ends are detected in one
// place. An eof argument writes nothing and must be answered with something other than eof, which
// would mean failure.
LineConsole::Buffer::int_type LineConsole::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
}

std::streamsize LineConsole::Buffer::xsputn(const char* s, std::streamsize n) {
    for (std::streamsize i = 0; i < n; ++i) {
        text += s[i];
        if (s[i] == '\n') {
            // The line is passed on without its newline, during the write itself. After "ab\n" the
            // text has 3 characters and the line starts at 0, so 3 - 1 - 0 = 2 are taken. An
            // unfinished line waits for its newline.
            if (on_line)
                on_line(text.substr(line_start, text.size() - 1 - line_start));
            line_start = text.size();
        }
    }
    return n;
}

// Lowers only the soft limit. The hard limit stays, so the destructor can raise the soft one back
// without privileges. The limit holds for the whole process, but descriptors already open stay
// open.
DescriptorLimit::DescriptorLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
}

DescriptorLimit::~DescriptorLimit() {
    ::setrlimit(RLIMIT_NOFILE, &saved_);
}

int open_descriptor_count() {
    return static_cast<int>(names_in("/proc/self/fd").size()) - 1;  // less the listing's own
}

std::string file_listed_before(const std::string& dir, const std::string& later,
                               const std::string& stem, const std::string& suffix,
                               std::string_view content) {
    // The listing order is up to the file system, so files are added until one happens to come
    // before `later`. All of them stay in the folder.
    for (int i = 0; i < 200; ++i) {
        std::string name = stem + "-" + std::to_string(i) + suffix;
        write_file_at_path(dir + name, content);
        for (const std::string& listed : listing(dir)) {
            if (listed == later)
                break;
            // This may be a file from an earlier round, which does just as well, since all have
            // the same content.
            if (listed.starts_with(stem + "-"))
                return listed;
        }
    }
    ADD_FAILURE() << "no file is listed before " << later;
    return {};
}

int run_in_child(const std::function<int()>& body, unsigned seconds) {
    pid_t pid = ::fork();
    // SIGALRM ends a child that hangs, unless the body handles that signal; 0 seconds means no
    // limit. _Exit skips exit handlers and static destructors, which belong to the parent's test
    // run. Test failures recorded in the child do not reach the parent, so the body must report
    // through its return value, of which only the low 8 bits arrive.
    if (pid == 0) {
        ::alarm(seconds);
        std::_Exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives 128 plus its number, as in a shell: 142 when the alarm (14)
    // ended it. The body should therefore return values below 128.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace skelda::faults
