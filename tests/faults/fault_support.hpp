// Helpers of the fault tests: scratch directories that are removed however deep or wide they
// grew, file creation relative to a directory descriptor (for trees whose paths the system
// cannot take whole), and a console that hands each finished line to the test while the
// build is still running.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "main/build.hpp"
#include "support/console_lines.hpp"
#include "support/files.hpp"
#include "support/lines.hpp"
#include "support/occurrences.hpp"
#include "support/temp_dir.hpp"

namespace skelda::faults {

using testing::building;
using testing::copying;
using testing::count_of;
using testing::GREEN;
using testing::listing;
using testing::missing_page;
using testing::RESET;
using testing::split_lines;
using testing::YELLOW;
inline const std::string REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// Removes the tree at `path` (a directory or anything else) without recursion and with at
// most two descriptors open: it goes down one folder at a time by descriptor and comes
// back up through "..", so neither the depth nor the length of the paths matters.
void remove_tree(const std::string& path);

// Writes `content` to `name` inside the directory `dir_fd` (created or truncated).
void write_at(int dir_fd, const std::string& name, std::string_view content);

// Writes `content` to the file at `path` (created or truncated).
void write_file_at_path(const std::string& path, std::string_view content);

// The whole file at `path`; throws when it cannot be read.
std::string read_whole(const std::string& path);

// The names in directory `dir`, without "." and "..".
std::set<std::string> names_in(const std::string& dir);

// `names` and the names of the embedded stylesheet and fonts: the files of a site whose pages
// and pictures are `names`.
std::set<std::string> site_with(std::set<std::string> names);

// A fresh temporary folder, removed with everything in it at the end of the scope however
// deep or wide it grew. Run as root, it is a private tmpfs where the system allows mounting
// one: removing hundreds of thousands of files or a folder chain 10,000 deep from a disk
// mounted with "discard" takes minutes, and a tmpfs disappears at once when unmounted.
class ScratchDir : public testing::TempDir {
  public:
    ScratchDir();
    ~ScratchDir();

  private:
    bool mounted_ = false;
};

// A notes root and an output directory side by side in one scratch directory; the notes
// root has its (empty) pictures folder, as every build needs one.
struct Campaign {
    ScratchDir scratch;
    std::string notes;   // ends in "/"
    std::string output;  // ends in "/"; not created

    Campaign();
    BuildPaths paths() const { return {notes, output}; }
    // Writes a note below the notes root; `relative` may hold folders that already exist.
    void note(const std::string& relative, std::string_view content) const;
};

// An output stream whose every finished line (without its "\n") goes to `on_line`, and
// which keeps the whole text.
class LineConsole : public std::ostream {
  public:
    explicit LineConsole(std::function<void(const std::string&)> on_line = {})
        : std::ostream(&buffer_), buffer_(std::move(on_line)) {}
    const std::string& text() const { return buffer_.text; }
    std::vector<std::string> lines() const { return split_lines(buffer_.text); }

  private:
    struct Buffer : std::streambuf {
        explicit Buffer(std::function<void(const std::string&)> callback)
            : on_line(std::move(callback)) {}
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        std::function<void(const std::string&)> on_line;
        std::string text;
        std::size_t line_start = 0;
    };
    Buffer buffer_;
};

// The threads of the builds that are compared with a build on one thread: more than this
// machine's cores, so that renderings also interleave in ways that two cores seldom give.
inline constexpr unsigned COMPARED_THREADS = 4;

// Builds `campaign` (whose output directory must not exist yet) on one thread, removes the
// output directory, and builds it again on COMPARED_THREADS; adds a test failure unless both
// builds return the same error (or none), print the same console text and leave the same
// files, byte for byte. The second build's console goes to `console`; returns its result.
Result<void> build_on_one_and_several_threads(const Campaign& campaign, LineConsole& console);

// Lowers the soft limit of open descriptors for the scope, and restores it after.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t limit);
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

  private:
    rlimit saved_{};
};

// The number of descriptors the process has open.
int open_descriptor_count();

// Writes regular files "<stem>-<i><suffix>" into `dir` until one of them is listed before
// `later`, and returns its name. The listing order is the system's (a hash on most file
// systems), so the number of files needed varies; a few usually suffice.
std::string file_listed_before(const std::string& dir, const std::string& later,
                               const std::string& stem, const std::string& suffix,
                               std::string_view content);

// Runs `body` in a child process that a SIGALRM ends after `seconds`; returns its exit
// status, or 128 + the signal that ended it.
int run_in_child(const std::function<int()>& body, unsigned seconds);

}  // namespace skelda::faults
