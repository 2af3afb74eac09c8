#include "types/unnamed_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "types/file.hpp"

namespace skelda {

std::optional<UnnamedFile> UnnamedFile::write(const std::string& dir, std::string_view content) {
    return write(dir, [content](int fd) { return write_whole(fd, content); });
}

std::optional<UnnamedFile> UnnamedFile::write(const std::string& dir, const FileFiller& fill,
                                              std::optional<mode_t> exact_mode) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::nullopt;
    UnnamedFile file(fd);
    if (!fill(fd) || (exact_mode && ::fchmod(fd, *exact_mode) != 0))
        return std::nullopt;
    return file;
}

UnnamedFile::UnnamedFile(UnnamedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

UnnamedFile::~UnnamedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool UnnamedFile::name(const std::string& path) {
    if (fd_ < 0)
        return false;
    const bool named = link_unnamed(fd_, path);
    if (!named)
        return false;
    // A failed close may be the first report of a failed write: the name is taken back, and
    // the caller's ordinary way of writing reports the failure.
    if (::close(std::exchange(fd_, -1)) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

}  // namespace skelda
