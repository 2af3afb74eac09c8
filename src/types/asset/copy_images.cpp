#include "types/asset/copy_images.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "types/attachment.hpp"
#include "types/console_text.hpp"
#include "types/file.hpp"
#include "types/path.hpp"
#include "types/utf8.hpp"
#include "types/walk.hpp"

namespace skelda {
namespace {

constexpr std::string_view GREEN = "\x1b[92m";
constexpr std::string_view YELLOW = "\x1b[93m";
constexpr std::string_view RESET = "\x1b[0m";

// Every copied picture is readable by the web server and writable by its owner only,
// whatever the mode of its source (private, executable, set-user-ID).
constexpr mode_t PICTURE_MODE = 0644;

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The path with every symbolic link resolved, or nothing when it cannot be resolved (it
// does not exist, a link dangles or loops).
std::optional<std::string> resolved(const std::string& path) {
    char* const real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return std::nullopt;
    std::string result(real);
    std::free(real);
    return result;
}

// The notes folder, resolved once, and a descriptor of it: every picture is opened from it
// one component at a time without following any link, so what is opened is what was checked
// to lie inside, even if a folder on the way is swapped for a link meanwhile.
struct NotesFolder {
    std::string real_path;  // without a final "/", except for the root folder itself
    Descriptor fd;

    // The part of `real` (a resolved path) below the notes folder, or nothing when it lies
    // outside; "" for the folder itself.
    std::optional<std::string> relative(const std::string& real) const {
        if (real == real_path)
            return std::string();
        const std::string folder = real_path == "/" ? real_path : real_path + "/";
        if (!real.starts_with(folder))
            return std::nullopt;
        return real.substr(folder.size());
    }
};

Result<NotesFolder> open_notes_folder(std::string_view notes_root) {
    NotesFolder folder;
    auto real = resolved(std::string(notes_root));
    if (!real)
        return std::unexpected(os_error(errno));
    folder.real_path = std::move(*real);
    folder.fd =
        Descriptor(::open(folder.real_path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd.fd < 0)
        return std::unexpected(os_error(errno));
    return folder;
}

// A picture opened for reading, or why not: `absent` when there is no regular file there
// any more (removed, or turned into a folder or a device since it was listed), which passes
// it over silently; `link_on_the_way` when a folder on its path, or the file itself, has
// become a symbolic link since it was checked, which is not followed; otherwise `error`,
// the system's error.
struct OpenedPicture {
    Descriptor fd;
    bool absent = false;
    bool link_on_the_way = false;
    int error = 0;
};

// Why `name` in the folder `at` could not be opened without following links.
OpenedPicture not_opened(int at, const std::string& name, int error) {
    OpenedPicture why;
    struct stat info {};
    if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        why.link_on_the_way = true;
    else if (error == ENOENT || error == ENOTDIR)
        why.absent = true;
    else
        why.error = error;
    return why;
}

// Opens the regular file at `relative` below the notes folder, following no link on the
// way, not even in the last component.
OpenedPicture open_below(const NotesFolder& notes, std::string_view relative) {
    Descriptor folder;
    int at = notes.fd.fd;
    for (std::size_t slash; (slash = relative.find('/')) != std::string_view::npos;) {
        const std::string component(relative.substr(0, slash));
        relative.remove_prefix(slash + 1);
        if (component.empty())
            continue;
        Descriptor next(
            ::openat(at, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0)
            return not_opened(at, component, errno);
        folder = std::move(next);
        at = folder.fd;
    }
    const std::string name(relative);
    OpenedPicture opened;
    struct stat info {};
    if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return not_opened(at, name, ENOENT);
    // O_NONBLOCK: a pipe that took the file's place meanwhile must not make the build wait.
    opened.fd =
        Descriptor(::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (opened.fd.fd < 0)
        return not_opened(at, name, errno);
    if (::fstat(opened.fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        opened.fd = Descriptor();
        opened.absent = true;
    }
    return opened;
}

// Copies the whole open file `in`, from its start, into `out`: in the kernel where it can,
// otherwise through plain reads and writes.
Result<void> copy_content(int in, int out) {
    off_t offset = 0;
    for (bool in_kernel = true;;) {
        ssize_t n = -1;
        if (in_kernel) {
            n = ::copy_file_range(in, &offset, out, nullptr, 1 << 30, 0);
            if (n < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                in_kernel = false;
                continue;
            }
        } else {
            char buffer[65536];
            n = ::pread(in, buffer, sizeof buffer, offset);
            if (n > 0) {
                if (auto written = write_whole(out, {buffer, static_cast<size_t>(n)}); !written)
                    return written;
                offset += n;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(os_error(errno));
        if (n == 0)
            return {};
    }
}

// Where a walk entry is to be read from, below the notes folder: its own place for a file,
// the place it resolves to for a link that resolves inside the notes folder. Nothing for an
// entry to pass over; `outside` for a link to a file outside the notes folder.
struct PictureSource {
    std::optional<std::string> relative;
    bool outside = false;
};

PictureSource source_of(const NotesFolder& notes, const std::string& images_relative,
                        const WalkItem& item, std::size_t images_dir_length) {
    PictureSource source;
    if (item.type == FileType::regular) {
        source.relative = images_relative + item.path.substr(images_dir_length);
        return source;
    }
    if (item.type != FileType::symlink)
        return source;
    // A link that leads nowhere, or to a folder or a device, is passed over as it always
    // was; only one that leads to a file is weighed.
    auto real = resolved(item.path);
    struct stat info {};
    if (!real || ::stat(real->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return source;
    source.relative = notes.relative(*real);
    source.outside = !source.relative;
    return source;
}

// Copies one regular file, or link to a file, that a walk listed at `item.path`, whose part
// below the walk's root (of `root_length` bytes) lies at `relative_prefix` + that part below
// the notes folder; passes over what is not to be copied, with the yellow line for a link
// that leads outside. The file name of a copy goes to `copied`, when given.
Result<void> copy_walked_file(const NotesFolder& notes, const std::string& relative_prefix,
                              const WalkItem& item, std::size_t root_length,
                              const std::string& output_text, std::ostream& console,
                              std::unordered_set<std::string>* copied = nullptr) {
    const PictureSource source = source_of(notes, relative_prefix, item, root_length);
    if (!source.relative && !source.outside)
        return {};
    OpenedPicture picture;
    if (source.relative)
        picture = open_below(notes, *source.relative);
    if (source.outside || picture.link_on_the_way) {
        console << YELLOW << "Skipped (lien hors des notes): " << console_text(item.path) << RESET
                << "\n";
        return {};
    }
    if (picture.absent)
        return {};
    std::string name = to_utf8_lossy(last_path_component(item.path).value_or(item.path));
    const std::string destination = output_text + name;
    console << GREEN << "Copie image " << console_text(item.path) << " - "
            << console_text(destination) << RESET << "\n";
    if (picture.error != 0)
        return std::unexpected(os_error(picture.error));
    const int in = picture.fd.fd;
    auto written = write_file_atomically(
        destination, [in](int out) { return copy_content(in, out); }, PICTURE_MODE);
    if (written && copied != nullptr)
        copied->insert(std::move(name));
    return written;
}

Result<void> walk_error(const WalkItem& item) {
    std::string system_message = os_error_message(item.error);
    return std::unexpected(
        Error{"IO error for operation on " + to_utf8_lossy(item.path) + ": " + system_message,
              {system_message}});
}

}  // namespace

Result<void> copy_images(std::string_view notes_root, std::string_view images_dir,
                         std::string_view output_dir, std::ostream& console,
                         std::unordered_set<std::string>* copied) {
    const std::string output_text = to_utf8_lossy(output_dir);
    Walk walk{std::string(images_dir)};
    std::optional<NotesFolder> notes;
    std::string images_relative;  // the pictures folder below the notes folder, with its "/"
    while (auto item = walk.next()) {
        if (item->is_error())
            return walk_error(*item);
        if (!notes) {
            // The pictures folder itself, which the walk follows if it is a link: it must
            // lie inside the notes folder like everything copied from it.
            auto opened = open_notes_folder(notes_root);
            if (!opened)
                return std::unexpected(std::move(opened.error()));
            notes = std::move(*opened);
            auto images_real = resolved(std::string(images_dir));
            auto relative = images_real ? notes->relative(*images_real) : std::nullopt;
            if (!relative) {
                console << YELLOW << "Skipped (lien hors des notes): " << console_text(images_dir)
                        << RESET << "\n";
                return {};
            }
            images_relative = relative->empty() ? std::string() : *relative + "/";
            continue;
        }
        if (auto written = copy_walked_file(*notes, images_relative, *item, images_dir.size(),
                                            output_text, console, copied);
            !written)
            return written;
    }
    return {};
}

namespace {

// The walk of the notes folder for the attachments outside the pictures folder.
class AttachmentWalk {
  public:
    AttachmentWalk(std::string_view notes_root, std::string_view output_dir)
        : images_dir_(std::string(notes_root) + "images"),
          // An output directory inside the notes folder holds copies already.
          output_folder_(output_dir.ends_with('/') ? output_dir.substr(0, output_dir.size() - 1)
                                                   : output_dir),
          walk_(std::string(notes_root)) {}

    // The next item: the notes folder first (or its error), then each file that may be an
    // attachment. Hidden files and folders, the pictures folder, the output directory and
    // folders that cannot be read are passed over.
    std::optional<WalkItem> next() {
        while (auto item = walk_.next()) {
            if (!started_) {
                started_ = true;
                return item;
            }
            if (item->is_error())
                continue;
            if (item->type == FileType::directory) {
                if (is_hidden(item->path) || item->path == images_dir_ ||
                    item->path == output_folder_)
                    walk_.skip_directory();
                continue;
            }
            if (!is_hidden(item->path) && is_attachment(item->path))
                return item;
        }
        return std::nullopt;
    }

  private:
    std::string images_dir_;
    std::string_view output_folder_;
    Walk walk_;
    bool started_ = false;
};

std::string file_name_text(const std::string& path) {
    return to_utf8_lossy(last_path_component(path).value_or(path));
}

}  // namespace

std::vector<std::string> attachment_names(std::string_view notes_root,
                                          std::string_view output_dir) {
    std::vector<std::string> names;
    AttachmentWalk walk(notes_root, output_dir);
    if (auto root = walk.next(); !root || root->is_error())
        return names;
    while (auto item = walk.next())
        names.push_back(file_name_text(item->path));
    return names;
}

Result<void> copy_attachments(std::string_view notes_root, std::string_view output_dir,
                              const std::unordered_set<std::string>& wanted,
                              std::ostream& console) {
    if (wanted.empty())
        return {};
    const std::string output_text = to_utf8_lossy(output_dir);
    AttachmentWalk walk(notes_root, output_dir);
    std::optional<NotesFolder> notes;
    while (auto item = walk.next()) {
        if (!notes) {
            if (item->is_error())
                return walk_error(*item);
            auto opened = open_notes_folder(notes_root);
            if (!opened)
                return std::unexpected(std::move(opened.error()));
            notes = std::move(*opened);
            continue;
        }
        if (!wanted.contains(file_name_text(item->path)))
            continue;
        if (auto copied =
                copy_walked_file(*notes, "", *item, notes_root.size(), output_text, console);
            !copied)
            return copied;
    }
    return {};
}

}  // namespace skelda
