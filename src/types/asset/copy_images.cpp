#include "types/asset/copy_images.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "types/attachment.hpp"
#include "types/console_text.hpp"
#include "types/file.hpp"
#include "types/ordered_work.hpp"
#include "types/path.hpp"
#include "types/unnamed_file.hpp"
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
    off_t size = 0;  // when opened: the file's size then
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
    opened.size = info.st_size;
    return opened;
}

// Copies the open file `in`, from its start, into `out`: in the kernel where it can,
// otherwise through plain reads and writes; up to its end, or once `size` bytes (its size
// when opened) are copied, which saves the call that would find the end.
Result<void> copy_content(int in, int out, off_t size) {
    off_t offset = 0;
    for (bool in_kernel = true;;) {
        if (offset >= size)
            return {};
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

// A file a walk listed, made ready to be copied before its turn (on any thread): where it
// is read from, the file opened, and, when its name is most likely free in the output
// directory, its copy already written there without a name.
struct PreparedCopy {
    PictureSource source;
    OpenedPicture picture;
    std::string name;  // the copy's file name
    std::optional<UnnamedFile> unnamed;
};

// Copies the files that walks list to the output directory, flat, from the notes folder.
class WalkedFileCopier {
  public:
    // `output_names`: the names the output directory held before the first copy, when known.
    WalkedFileCopier(NotesFolder notes, std::string_view output_dir, std::ostream& console,
                     const std::vector<std::string>* output_names)
        : notes_(std::move(notes)), output_text_(to_utf8_lossy(output_dir)), console_(console) {
        if (output_names != nullptr)
            output_names_.emplace(output_names->begin(), output_names->end());
    }

    const NotesFolder& notes() const { return notes_; }

    // Makes ready the copy of one regular file, or link to a file, that a walk listed at
    // `item.path`, whose part below the walk's root (of `root_length` bytes) lies at
    // `relative_prefix` + that part below the notes folder. Prints nothing and names
    // nothing: several may be made at the same time.
    PreparedCopy prepare(const std::string& relative_prefix, const WalkItem& item,
                         std::size_t root_length) const {
        PreparedCopy prepared;
        prepared.source = source_of(notes_, relative_prefix, item, root_length);
        if (!prepared.source.relative)
            return prepared;
        prepared.picture = open_below(notes_, *prepared.source.relative);
        const OpenedPicture& picture = prepared.picture;
        if (picture.link_on_the_way || picture.absent || picture.error != 0)
            return prepared;
        prepared.name = file_name_text(item.path);
        // A name the output directory did not hold is most likely free: the copy is written
        // unnamed, to be linked there at once when its turn comes, without a look at the name
        // first (a copy made meanwhile under it is replaced all the same).
        if (output_names_ && !output_names_->contains(prepared.name))
            prepared.unnamed = UnnamedFile::write(output_text_, filler(picture), PICTURE_MODE);
        return prepared;
    }

    // Prints the lines of the file made ready as `prepared`: whether it is to be written
    // (see write), or the error that stops the copying. What is not to be copied is passed
    // over, with the yellow line for a link that leads outside.
    Result<bool> announce(const WalkItem& item, PreparedCopy& prepared) {
        const PictureSource& source = prepared.source;
        const OpenedPicture& picture = prepared.picture;
        if (!source.relative && !source.outside)
            return false;
        if (source.outside || picture.link_on_the_way) {
            console_ << YELLOW << "Skipped (lien hors des notes): " << console_text(item.path)
                     << RESET << "\n";
            return false;
        }
        if (picture.absent)
            return false;
        if (prepared.name.empty())
            prepared.name = file_name_text(item.path);
        console_ << GREEN << "Copie image " << console_text(item.path) << " - "
                 << console_text(output_text_ + prepared.name) << RESET << "\n";
        if (picture.error != 0)
            return std::unexpected(os_error(picture.error));
        return true;
    }

    // Writes the copy of a file announced: the copy written unnamed is linked under its
    // name; where it could not be written, or something has the name, the file is copied
    // again the ordinary way. The file name of the copy goes to `copied`, when given.
    Result<void> write(PreparedCopy& prepared, std::unordered_set<std::string>* copied) {
        const std::string destination = output_text_ + prepared.name;
        Result<void> written;
        if (!prepared.unnamed || !prepared.unnamed->name(destination))
            written = write_file_atomically(destination, filler(prepared.picture), PICTURE_MODE);
        prepared.unnamed.reset();
        if (written && copied != nullptr)
            copied->insert(prepared.name);
        return written;
    }

    // Announces and writes the file made ready as `prepared`.
    Result<void> commit(const WalkItem& item, PreparedCopy& prepared,
                        std::unordered_set<std::string>* copied = nullptr) {
        auto to_write = announce(item, prepared);
        if (!to_write)
            return std::unexpected(std::move(to_write.error()));
        return *to_write ? write(prepared, copied) : Result<void>();
    }

    // Copies one walked file at once (see prepare and commit).
    Result<void> copy(const std::string& relative_prefix, const WalkItem& item,
                      std::size_t root_length, std::unordered_set<std::string>* copied = nullptr) {
        PreparedCopy prepared = prepare(relative_prefix, item, root_length);
        return commit(item, prepared, copied);
    }

  private:
    // Writes the whole of the opened file into a descriptor.
    static FileFiller filler(const OpenedPicture& picture) {
        const int in = picture.fd.fd;
        const off_t size = picture.size;
        return [in, size](int out) { return copy_content(in, out, size); };
    }

    NotesFolder notes_;
    std::string output_text_;
    std::ostream& console_;
    std::optional<std::unordered_set<std::string_view>> output_names_;
};

Result<void> walk_error(const WalkItem& item) {
    std::string system_message = os_error_message(item.error);
    return std::unexpected(
        Error{"IO error for operation on " + to_utf8_lossy(item.path) + ": " + system_message,
              {system_message}});
}

// Copies made ready ahead of their turn, per thread: enough that the thread naming them seldom
// waits, few enough that the open files and the room their copies take stay a handful.
constexpr unsigned COPIES_IN_FLIGHT_PER_THREAD = 4;

// Copies the walked `items` in their order, stopping at the first failure or walk error: on
// `threads` threads each copy is made ready (see WalkedFileCopier::prepare) ahead of its
// turn, and the copies are named, and their lines printed, in order on this one, so the
// console and the output directory are those of a loop on one thread. A copy that lacks
// room on several threads is made again once the copies made ahead are let go, as a loop
// on one thread would have had the room they took.
Result<void> copy_in_order(WalkedFileCopier& copier, const std::string& relative_prefix,
                           std::size_t root_length, const std::vector<WalkItem>& items,
                           unsigned threads, std::unordered_set<std::string>* copied) {
    Result<void> written;
    run_in_order_or_alone<PreparedCopy>(
        OrderedWorkShape{items.size(), threads, threads * COPIES_IN_FLIGHT_PER_THREAD},
        [&](std::size_t item) {
            return items[item].is_error()
                       ? PreparedCopy{}
                       : copier.prepare(relative_prefix, items[item], root_length);
        },
        [&](std::size_t item, PreparedCopy& prepared) {
            const WalkItem& walked = items[item];
            if (walked.is_error()) {
                written = walk_error(walked);
                return Turn::stop;
            }
            written = copier.commit(walked, prepared, copied);
            if (!written && lacks_room(written.error()) && threads > 1)
                return Turn::alone;
            return written ? Turn::next : Turn::stop;
        },
        // Every copy made ahead is let go by now.
        [&](std::size_t, PreparedCopy& prepared) {
            written = copier.write(prepared, copied);
            return written.has_value();
        });
    return written;
}

}  // namespace

Result<void> copy_images(std::string_view notes_root, std::string_view images_dir,
                         std::string_view output_dir, std::ostream& console,
                         std::unordered_set<std::string>* copied,
                         const std::vector<std::string>* output_names, unsigned threads) {
    Walk walk{std::string(images_dir)};
    std::optional<WalkedFileCopier> copier;
    std::string images_relative;  // the pictures folder below the notes folder, with its "/"
    while (auto item = walk.next()) {
        if (item->is_error())
            return walk_error(*item);
        if (!copier) {
            // The pictures folder itself, which the walk follows if it is a link: it must
            // lie inside the notes folder like everything copied from it.
            auto opened = open_notes_folder(notes_root);
            if (!opened)
                return std::unexpected(std::move(opened.error()));
            copier.emplace(std::move(*opened), output_dir, console, output_names);
            auto images_real = resolved(std::string(images_dir));
            auto relative = images_real ? copier->notes().relative(*images_real) : std::nullopt;
            if (!relative) {
                console << YELLOW << "Skipped (lien hors des notes): " << console_text(images_dir)
                        << RESET << "\n";
                return {};
            }
            images_relative = relative->empty() ? std::string() : *relative + "/";
            continue;
        }
        // On one thread each file is copied as the walk lists it, so a folder removed
        // meanwhile is the walk's error; on several, the rest of the walk, up to its first
        // error, is listed first and copied in its order.
        if (threads <= 1) {
            if (auto written = copier->copy(images_relative, *item, images_dir.size(), copied);
                !written)
                return written;
            continue;
        }
        std::vector<WalkItem> items;
        for (bool more = true; more; more = !items.back().is_error() && (item = walk.next()))
            items.push_back(std::move(*item));
        return copy_in_order(*copier, images_relative, images_dir.size(), items, threads, copied);
    }
    return {};
}

namespace {

// The walk of the notes folder for the attachments outside the pictures folder.
class AttachmentWalk {
  public:
    AttachmentWalk(std::string_view notes_root, std::string_view output_dir)
        : filter_(notes_root, output_dir), walk_(std::string(notes_root)) {}

    // The next item: the notes folder first (or its error), then each file that may be an
    // attachment (see AttachmentFilter). Folders that cannot be read are passed over.
    std::optional<WalkItem> next() {
        while (auto item = walk_.next()) {
            if (!started_) {
                started_ = true;
                return item;
            }
            if (item->is_error())
                continue;
            if (item->type == FileType::directory) {
                if (!filter_.enters(item->path))
                    walk_.skip_directory();
                continue;
            }
            if (filter_.takes(*item))
                return item;
        }
        return std::nullopt;
    }

  private:
    AttachmentFilter filter_;
    Walk walk_;
    bool started_ = false;
};

}  // namespace

AttachmentFilter::AttachmentFilter(std::string_view notes_root, std::string_view output_dir)
    : images_dir_(std::string(notes_root) + "images"),
      // An output directory inside the notes folder holds copies already.
      output_folder_(output_dir.ends_with('/') ? output_dir.substr(0, output_dir.size() - 1)
                                               : output_dir) {}

bool AttachmentFilter::enters(std::string_view folder) const {
    return !is_hidden(folder) && folder != images_dir_ && folder != output_folder_;
}

bool AttachmentFilter::takes(const WalkItem& item) const {
    const auto below = [&item](std::string_view folder) {
        return item.path.size() > folder.size() && item.path.starts_with(folder) &&
               item.path[folder.size()] == '/';
    };
    return item.type != FileType::directory && !is_hidden(item.path) && is_attachment(item.path) &&
           !below(images_dir_) && !below(output_folder_);
}

std::string file_name_text(const std::string& path) {
    return to_utf8_lossy(last_path_component(path).value_or(path));
}

Result<void> copy_attachments(std::string_view notes_root, std::string_view output_dir,
                              const std::unordered_set<std::string>& wanted,
                              std::ostream& console) {
    if (wanted.empty())
        return {};
    AttachmentWalk walk(notes_root, output_dir);
    std::optional<WalkedFileCopier> copier;
    while (auto item = walk.next()) {
        if (!copier) {
            if (item->is_error())
                return walk_error(*item);
            auto opened = open_notes_folder(notes_root);
            if (!opened)
                return std::unexpected(std::move(opened.error()));
            copier.emplace(std::move(*opened), output_dir, console, nullptr);
            continue;
        }
        if (!wanted.contains(file_name_text(item->path)))
            continue;
        if (auto copied = copier->copy("", *item, notes_root.size()); !copied)
            return copied;
    }
    return {};
}

}  // namespace skelda
