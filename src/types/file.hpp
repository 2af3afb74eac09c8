// Whole-file reading and writing: a file is opened, read or written whole, and closed at once.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/error.hpp"

namespace skelda {

// The whole content of the regular file at `path`, or the operating-system error ("Is a
// directory" for a directory, "Invalid argument" for a pipe, device or socket).
Result<std::string> read_file(const std::string& path);

// Creates or truncates the file at `path` (mode 0666 before the umask) and writes `content`
// whole, retrying interrupted and partial writes. A failed write or close is an error.
Result<void> write_file(const std::string& path, std::string_view content);

// How a file written whole gets its bytes: writes them into the open descriptor of the file
// being made, or returns the error that stopped it.
using FileFiller = std::function<Result<void>(int fd)>;

// Writes the file at `path` whole so that its name only ever shows a whole file: the earlier
// file until the new one is complete, then the new one, never a file cut short (a full disk,
// a killed build). The bytes go to an unnamed file of the same folder that is linked under
// the name once written, or, when a file is already there, to a temporary file of the same
// folder renamed over it; a failure removes what was written. A file already at `path`
// that the user may not write is not replaced: the error is "Permission denied", as opening
// it for writing would give. A symbolic link at `path` is replaced, never written through.
// The new file has `exact_mode` if given, else mode 0666 less the umask.
Result<void> write_file_atomically(const std::string& path, const FileFiller& fill,
                                   std::optional<mode_t> exact_mode = std::nullopt);
Result<void> write_file_atomically(const std::string& path, std::string_view content);

// The same for a file that is most likely not there yet (a page no earlier build left): the
// unnamed file is linked under the name at once, without the first look at the name, which
// in a folder of thousands of files costs about as much as the writing. A file found at the
// name meanwhile is replaced as above.
Result<void> write_new_file_atomically(const std::string& path, std::string_view content);

// Renames `from` to `to`, replacing a file there only when the user may write it: one the
// user may not write is kept and the error is "Permission denied", as for a file written
// whole above.
Result<void> rename_over_writable(const std::string& from, const std::string& to);

// Gives the unnamed file `fd` (opened with O_TMPFILE) the name `path`: by its descriptor,
// the cheaper way, which older kernels allow only to a privileged process, else through
// /proc. False with errno set when neither works (EEXIST: a file is at the name).
bool link_unnamed(int fd, const std::string& path);

// Writes `content` whole to the open descriptor, retrying interrupted and partial writes.
Result<void> write_whole(int fd, std::string_view content);

// Whether `name` has the form of the temporary files write_file_atomically makes: a fixed
// prefix and eight lower-case letters or digits, 20 bytes in all, whatever the final name.
bool is_temporary_file_name(std::string_view name);

// Removes from the folder `dir` the temporary files a writer stopped midway (a killed build)
// left in it: regular files of the running user whose names have that form. Anything else is
// left alone, and so is a folder that cannot be read.
void remove_temporary_files(const std::string& dir);

// The names of the entries of the directory at `path` (without "." and ".."), in the
// order the system lists them, or the operating-system error of opening or reading it.
Result<std::vector<std::string>> list_directory(const std::string& path);

}  // namespace skelda
