#include "types/asset/copy_images.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

#include "types/utf8.hpp"
#include "types/walk.hpp"

namespace skelda {
namespace {

constexpr std::string_view GREEN = "\x1b[92m";
constexpr std::string_view RESET = "\x1b[0m";
std::string_view last_component(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies the content of the regular file at `from` (symlinks followed) to `to`, created or
// truncated, and gives `to` the permission bits of `from`. A file that stopped being a
// regular file since the walk saw it (a pipe or a device now) is refused rather than read,
// which could block or never end.
Result<void> copy_content(const std::string& from, const std::string& to) {
    Descriptor in{::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (in.fd < 0)
        return std::unexpected(os_error(errno));
    struct stat info {};
    if (::fstat(in.fd, &info) != 0)
        return std::unexpected(os_error(errno));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(os_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    mode_t permissions = info.st_mode & 0777;
    Descriptor out{::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, permissions)};
    if (out.fd < 0)
        return std::unexpected(os_error(errno));

    // The kernel copies without passing the bytes through the program where it can;
    // otherwise, plain reads and writes.
    bool in_kernel = true;
    for (;;) {
        ssize_t n = -1;
        if (in_kernel) {
            n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, 1 << 30, 0);
            if (n < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                in_kernel = false;
                continue;
            }
        } else {
            char buffer[65536];
            n = ::read(in.fd, buffer, sizeof buffer);
            for (ssize_t done = 0; n > 0 && done < n;) {
                ssize_t written = ::write(out.fd, buffer + done, static_cast<size_t>(n - done));
                if (written < 0 && errno != EINTR)
                    return std::unexpected(os_error(errno));
                done += written > 0 ? written : 0;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(os_error(errno));
        if (n == 0)
            break;
    }
    if (::fchmod(out.fd, permissions) != 0)
        return std::unexpected(os_error(errno));
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        return std::unexpected(os_error(errno));
    return {};
}

// Copies `from` to `to` through a temporary file beside `to` that is renamed over it, so
// that a failed copy (a full disk) never leaves a truncated picture under its own name.
Result<void> copy_file(const std::string& from, const std::string& to) {
    const std::string partial = to + ".skelda-partial";
    Result<void> copied = copy_content(from, partial);
    if (copied && ::rename(partial.c_str(), to.c_str()) != 0)
        copied = std::unexpected(os_error(errno));
    if (!copied)
        ::unlink(partial.c_str());
    return copied;
}

}  // namespace

Result<void> copy_images(std::string_view images_dir, std::string_view output_dir,
                         std::ostream& console) {
    const std::string output_text = to_utf8_lossy(output_dir);
    Walk walk{std::string(images_dir)};
    while (auto item = walk.next()) {
        if (item->is_error()) {
            std::string system_message = os_error_message(item->error);
            return std::unexpected(Error{
                "IO error for operation on " + to_utf8_lossy(item->path) + ": " + system_message,
                {system_message}});
        }
        struct stat info {};
        if (::stat(item->path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        std::string destination = output_text + to_utf8_lossy(last_component(item->path));
        console << GREEN << "Copie image " << to_utf8_lossy(item->path) << " - " << destination
                << RESET << "\n";
        if (auto copied = copy_file(item->path, destination); !copied)
            return copied;
    }
    return {};
}

}  // namespace skelda
