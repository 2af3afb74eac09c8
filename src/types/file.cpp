#include "types/file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace skelda {
namespace {

// Closes the descriptor on every path out of a function.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the error of close, which for some file systems is the
    // first report of a failed write.
    int close_now() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

// The temporary files of write_file_atomically: a recognisable prefix and a fixed number of
// characters, so that they fit beside a final name of any length and that the leftovers of
// a killed writer can be told from every other file.
constexpr std::string_view TEMPORARY_PREFIX = ".skelda-tmp-";
constexpr std::size_t TEMPORARY_LETTERS = 8;
constexpr std::string_view TEMPORARY_ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";
// Names are created exclusively, so a name in use only costs another try.
constexpr int TEMPORARY_ATTEMPTS = 64;

bool is_temporary_letter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// A candidate temporary name, unlikely to repeat from one call, thread or try to the next:
// the clock, an address of this thread's stack and the try, mixed.
std::string temporary_name(int attempt) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t x = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
                      static_cast<std::uint64_t>(now.tv_nsec);
    x ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&now)) << 17;
    x += static_cast<std::uint64_t>(attempt + 1) * 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    std::string name(TEMPORARY_PREFIX);
    for (std::size_t i = 0; i < TEMPORARY_LETTERS; ++i) {
        name += TEMPORARY_ALPHABET[x % TEMPORARY_ALPHABET.size()];
        x /= TEMPORARY_ALPHABET.size();
    }
    return name;
}

// The folder part of `path` as a prefix for a name in the same folder: up to and with its
// last "/", or nothing.
std::string_view folder_prefix(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// Whether a file at `path` may be replaced: nothing is there (or only a dangling link), or
// what is there is writable by the user, as opening it for writing would require.
Result<void> check_replaceable(const std::string& path) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT)
        return {};
    return std::unexpected(os_error(errno));
}

// Fills the open file and gives it its mode; a failed write, chmod or close is an error.
Result<void> fill_and_close(FileDescriptor& fd, const FileFiller& fill,
                            std::optional<mode_t> exact_mode) {
    if (auto filled = fill(fd.get()); !filled)
        return filled;
    if (exact_mode && ::fchmod(fd.get(), *exact_mode) != 0)
        return std::unexpected(os_error(errno));
    if (int error = fd.close_now(); error != 0)
        return std::unexpected(os_error(error));
    return {};
}

// The outcome of writing a new file without a name first: written, or to be written through
// a temporary name instead (the file system has no unnamed files, /proc is not mounted, or
// a file appeared at the name meanwhile), or an error.
enum class Unnamed { linked, use_temporary };

Result<Unnamed> write_unnamed_and_link(const std::string& path, const FileFiller& fill,
                                       std::optional<mode_t> exact_mode) {
    const std::string_view prefix = folder_prefix(path);
    const std::string folder = prefix.empty() ? std::string(".") : std::string(prefix);
    FileDescriptor fd(::open(folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return Unnamed::use_temporary;
        return std::unexpected(os_error(errno));
    }
    // An unnamed file vanishes with its descriptor, so a failure or a kill leaves nothing.
    if (auto filled = fill(fd.get()); !filled)
        return std::unexpected(std::move(filled.error()));
    if (exact_mode && ::fchmod(fd.get(), *exact_mode) != 0)
        return std::unexpected(os_error(errno));
    if (!link_unnamed(fd.get(), path)) {
        if (errno == EEXIST || errno == ENOENT)
            return Unnamed::use_temporary;
        return std::unexpected(os_error(errno));
    }
    if (int error = fd.close_now(); error != 0) {
        ::unlink(path.c_str());
        return std::unexpected(os_error(error));
    }
    return Unnamed::linked;
}

// Writes a temporary file beside `path` and renames it over the file there.
Result<void> write_temporary_and_rename(const std::string& path, const FileFiller& fill,
                                        std::optional<mode_t> exact_mode) {
    const std::string_view prefix = folder_prefix(path);
    std::string temporary;
    int created = -1;
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS && created < 0; ++attempt) {
        temporary = std::string(prefix) + temporary_name(attempt);
        created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created < 0 && errno != EEXIST)
            return std::unexpected(os_error(errno));
    }
    if (created < 0)
        return std::unexpected(os_error(EEXIST));
    FileDescriptor fd(created);
    Result<void> written = fill_and_close(fd, fill, exact_mode);
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
        written = std::unexpected(os_error(errno));
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

}  // namespace

// Gives the unnamed file `fd` the name `path`: by its descriptor, the cheaper way, which
// older kernels allow only to a privileged process, else through /proc. False with errno
// set when neither works.
bool link_unnamed(int fd, const std::string& path) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM)
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

Result<std::string> read_file(const std::string& path) {
    // O_NONBLOCK: opening a pipe that appeared under the name must not wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return std::unexpected(os_error(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return std::unexpected(os_error(errno));
    // Only regular files are read: a pipe could block and a device never end.
    if (S_ISDIR(info.st_mode))
        return std::unexpected(os_error(EISDIR));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(os_error(EINVAL));
    // Read straight into the result, sized from the file and not cleared first; a file that
    // grows meanwhile is read to its end all the same.
    const auto file_size = static_cast<std::size_t>(info.st_size);
    std::string content;
    std::size_t size = 0;
    int read_error = 0;
    bool at_end = false;
    for (std::size_t capacity = file_size + 1; !at_end && read_error == 0; capacity *= 2) {
        content.resize_and_overwrite(capacity, [&](char* data, std::size_t room) {
            while (size < room) {
                const ssize_t n = ::read(fd.get(), data + size, room - size);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    read_error = errno;
                    break;
                }
                const bool first = size == 0;
                size += static_cast<std::size_t>(n);
                // A first read that stops short at exactly the size the file had has met
                // its end: the read that would return nothing is saved (one system call
                // per note).
                if (n == 0 || (first && size == file_size)) {
                    at_end = true;
                    break;
                }
            }
            return size;
        });
    }
    if (read_error != 0)
        return std::unexpected(os_error(read_error));
    return content;
}

Result<void> write_whole(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(os_error(errno));
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

Result<void> write_file(const std::string& path, std::string_view content) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return std::unexpected(os_error(errno));
    if (auto written = write_whole(fd.get(), content); !written)
        return written;
    if (int error = fd.close_now(); error != 0)
        return std::unexpected(os_error(error));
    return {};
}

namespace {

// Writes the file unnamed and links it under its name; where that cannot be, replaces what
// is at the name through a temporary file, after the check that it may be replaced at all.
Result<void> write_unnamed_else_replace(const std::string& path, const FileFiller& fill,
                                        std::optional<mode_t> exact_mode) {
    auto unnamed = write_unnamed_and_link(path, fill, exact_mode);
    if (!unnamed)
        return std::unexpected(std::move(unnamed.error()));
    if (*unnamed == Unnamed::linked)
        return {};
    if (auto replaceable = check_replaceable(path); !replaceable)
        return replaceable;
    return write_temporary_and_rename(path, fill, exact_mode);
}

}  // namespace

Result<void> write_file_atomically(const std::string& path, const FileFiller& fill,
                                   std::optional<mode_t> exact_mode) {
    // One look at the name decides the way: a new file is written unnamed and linked under
    // its name, which costs fewer system calls than a temporary name and leaves nothing
    // behind a kill; a file that is there is replaced through a temporary name and a rename,
    // after the check that it may be replaced at all.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return write_temporary_and_rename(path, fill, exact_mode);
    if (errno != ENOENT)
        return std::unexpected(os_error(errno));
    return write_unnamed_else_replace(path, fill, exact_mode);
}

Result<void> write_file_atomically(const std::string& path, std::string_view content) {
    return write_file_atomically(path, [content](int fd) { return write_whole(fd, content); });
}

Result<void> write_new_file_atomically(const std::string& path, std::string_view content) {
    return write_unnamed_else_replace(
        path, [content](int fd) { return write_whole(fd, content); }, std::nullopt);
}

Result<void> rename_over_writable(const std::string& from, const std::string& to) {
    if (auto replaceable = check_replaceable(to); !replaceable)
        return replaceable;
    if (::rename(from.c_str(), to.c_str()) != 0)
        return std::unexpected(os_error(errno));
    return {};
}

bool is_temporary_file_name(std::string_view name) {
    if (name.size() != TEMPORARY_PREFIX.size() + TEMPORARY_LETTERS ||
        !name.starts_with(TEMPORARY_PREFIX))
        return false;
    name.remove_prefix(TEMPORARY_PREFIX.size());
    return std::all_of(name.begin(), name.end(), is_temporary_letter);
}

void remove_temporary_files(const std::string& dir) {
    DIR* const listing = ::opendir(dir.c_str());
    if (listing == nullptr)
        return;
    const int dir_fd = ::dirfd(listing);
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(listing)) {
        if (!is_temporary_file_name(entry->d_name))
            continue;
        struct stat info {};
        if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == me)
            ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::closedir(listing);
}

Result<std::vector<std::string>> list_directory(const std::string& path) {
    DIR* const dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return std::unexpected(os_error(errno));
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    const int read_error = errno;
    ::closedir(dir);
    if (read_error != 0)
        return std::unexpected(os_error(read_error));
    return names;
}

}  // namespace skelda
