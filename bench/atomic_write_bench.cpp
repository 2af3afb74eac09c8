// The cost of making a file appear under its name only once it is whole, the two ways Linux
// offers, against writing in place:
//   - in_place: open(O_CREAT|O_TRUNC), write, close (a killed writer leaves a cut file);
//   - temporary_rename: open a short temporary name with O_EXCL, write, close, then
//     renameat2(RENAME_NOREPLACE) onto the name, or, when a file is already there, a check
//     that it is writable and rename over it;
//   - tmpfile_linkat: open(O_TMPFILE) on the folder, write, linkat through /proc/self/fd to
//     the name, or, when a file is already there, to a temporary name renamed over it.
// Each iteration writes a batch of files (the argument: bytes per file) into a folder below
// SKELDA_BENCH_DIR (default /tmp), either new (the folder is emptied, untimed, before each
// batch) or over the batch of the previous iteration. Run on the disk the output directory
// lives on, and on a tmpfs (SKELDA_BENCH_DIR=/dev/shm).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int FILES_PER_BATCH = 1000;

std::string bench_root() {
    const char* dir = std::getenv("SKELDA_BENCH_DIR");
    return dir != nullptr ? dir : "/tmp";
}

class Folder {
  public:
    Folder() {
        std::string pattern = bench_root() + "/skelda-atomic-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
        for (int i = 0; i < FILES_PER_BATCH; ++i)
            names_.push_back(path_ + "/Une note au nom assez long numéro " + std::to_string(i) +
                             ".html");
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    void empty() {
        for (const std::string& name : names_)
            ::unlink(name.c_str());
    }
    const std::string& path() const { return path_; }
    const std::vector<std::string>& names() const { return names_; }

  private:
    std::string path_;
    std::vector<std::string> names_;
};

void write_whole(int fd, const std::string& content) {
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        std::abort();
}

void in_place(const Folder&, const std::string& name, const std::string& content, unsigned&) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    write_whole(fd, content);
    ::close(fd);
}

std::string temporary_name(const Folder& folder, unsigned& counter) {
    char name[32];
    std::snprintf(name, sizeof name, "/.skelda-tmp-%08x", counter++);
    return folder.path() + name;
}

void temporary_rename(const Folder& folder, const std::string& name, const std::string& content,
                      unsigned& counter) {
    std::string temporary = temporary_name(folder, counter);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    write_whole(fd, content);
    ::close(fd);
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 ||
        ::rename(temporary.c_str(), name.c_str()) != 0)
        std::abort();
}

void tmpfile_linkat(const Folder& folder, const std::string& name, const std::string& content,
                    unsigned& counter) {
    int fd = ::open(folder.path().c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    write_whole(fd, content);
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        std::string temporary = temporary_name(folder, counter);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
            ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 ||
            ::rename(temporary.c_str(), name.c_str()) != 0)
            std::abort();
    }
    ::close(fd);
}

// The same, linked by descriptor (AT_EMPTY_PATH), which needs CAP_DAC_READ_SEARCH on older
// kernels, instead of through /proc.
void tmpfile_linkat_empty_path(const Folder& folder, const std::string& name,
                               const std::string& content, unsigned& counter) {
    int fd = ::open(folder.path().c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    write_whole(fd, content);
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) != 0) {
        std::string temporary = temporary_name(folder, counter);
        if (::linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) != 0 ||
            ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 ||
            ::rename(temporary.c_str(), name.c_str()) != 0)
            std::abort();
    }
    ::close(fd);
}

// One way of writing a file: into `folder`, the file `name` with `content` (`counter` numbers
// the temporary names).
using WriteOne = void (*)(const Folder& folder, const std::string& name, const std::string& content,
                          unsigned& counter);

void batch(benchmark::State& state, WriteOne write_one, bool replace) {
    Folder folder;
    const std::string content(static_cast<std::size_t>(state.range(0)), 'x');
    unsigned counter = 0;
    if (replace) {
        for (const std::string& name : folder.names())
            in_place(folder, name, content, counter);
    }
    for (auto _ : state) {
        if (!replace) {
            state.PauseTiming();
            folder.empty();
            state.ResumeTiming();
        }
        for (const std::string& name : folder.names())
            write_one(folder, name, content, counter);
    }
    state.SetItemsProcessed(state.iterations() * FILES_PER_BATCH);
}

// A short note's page, and a long one's; new files, then files written over the last batch.
#define SIZES ->Arg(8 << 10)->Arg(64 << 10)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK_CAPTURE(batch, InPlace_New, in_place, false) SIZES;
BENCHMARK_CAPTURE(batch, TemporaryRename_New, temporary_rename, false) SIZES;
BENCHMARK_CAPTURE(batch, TmpfileLinkat_New, tmpfile_linkat, false) SIZES;
BENCHMARK_CAPTURE(batch, TmpfileLinkatEmptyPath_New, tmpfile_linkat_empty_path, false) SIZES;
BENCHMARK_CAPTURE(batch, InPlace_Replace, in_place, true) SIZES;
BENCHMARK_CAPTURE(batch, TemporaryRename_Replace, temporary_rename, true) SIZES;
BENCHMARK_CAPTURE(batch, TmpfileLinkat_Replace, tmpfile_linkat, true) SIZES;

}  // namespace
