// A file written whole in a directory before it has a name, and named later in one step:
// until then no other program can see it, and it vanishes if the process ends first. Work
// on several threads can so write files at any moment and still have them appear in a
// chosen order, each one complete.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "types/file.hpp"

namespace skelda {

class UnnamedFile {
  public:
    // Writes `content` to a new file of the directory `dir` that has no name yet (mode 0666
    // before the umask). Nothing where the file system has no such files, or the writing
    // fails: the caller then writes the file the ordinary way, which reports the failure.
    static std::optional<UnnamedFile> write(const std::string& dir, std::string_view content);
    // The same with the bytes `fill` writes, and the mode `exact_mode` when given.
    static std::optional<UnnamedFile> write(const std::string& dir, const FileFiller& fill,
                                            std::optional<mode_t> exact_mode = std::nullopt);

    UnnamedFile(UnnamedFile&& other) noexcept;
    UnnamedFile& operator=(UnnamedFile&& other) noexcept;
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;
    ~UnnamedFile();

    // Gives the file the name `path`, in the directory it was written in, and lets it go.
    // Returns false, and leaves the file unnamed, where something has that name already or
    // the system refuses, or where closing the file reports a failed write (the name is then
    // taken back): the caller then writes the file the ordinary way.
    bool name(const std::string& path);

  private:
    explicit UnnamedFile(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace skelda
