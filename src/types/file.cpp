#include "types/file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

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

// Writes `content` whole to the open file, retrying interrupted and partial writes, and
// closes it; a failed write or close is an error.
Result<void> write_whole_and_close(FileDescriptor& fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd.get(), content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(os_error(errno));
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
    if (int error = fd.close_now(); error != 0)
        return std::unexpected(os_error(error));
    return {};
}

}  // namespace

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

Result<void> write_file(const std::string& path, std::string_view content) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return std::unexpected(os_error(errno));
    return write_whole_and_close(fd, content);
}

Result<void> write_file_atomically(const std::string& path, std::string_view content) {
    // A new file is written in place: the creation and the rename of a temporary cost as
    // much as the writing of a page. O_EXCL leaves whatever is at the name alone, even a
    // dangling link, for the temporary to replace.
    if (FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        fd.get() >= 0) {
        auto written = write_whole_and_close(fd, content);
        if (!written)
            ::unlink(path.c_str());
        return written;
    }
    if (errno != EEXIST)
        return std::unexpected(os_error(errno));
    std::string temporary = path + ".skelda-partial";
    if (auto written = write_file(temporary, content); !written) {
        ::unlink(temporary.c_str());
        return written;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return std::unexpected(os_error(error));
    }
    return {};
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
