// The campaign's pictures: every file below the pictures folder is copied, flattened, into
// the output directory, where the pages that show them lie.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "types/error.hpp"
#include "types/walk.hpp"

namespace skelda {

// Walks `images_dir` (a directory text ending in "/"; followed if it is a symlink) and
// copies every regular file below it to `output_dir` followed by the file's name; the folders
// in between are dropped, so a later file of the same name replaces an earlier one. Before
// each copy a green line "Copie image <source> - <destination>" goes to `console`; bytes of a
// path that are not UTF-8 become U+FFFD there and in the destination name. Each copy appears
// whole under its name (see write_file_atomically) with mode 0644.
//
// Nothing from outside the notes folder `notes_root` is copied. A symlink to a file is
// copied as that file only when the file it resolves to lies inside `notes_root`; any other
// symlink to a file is passed over with a yellow line "Skipped (lien hors des notes): <path>",
// and so is the whole pictures folder when it is a link that leads outside. Files are opened
// from the notes folder without following any link on the way, so a folder swapped for a
// link between the check and the copy cannot lead outside either. Symlinks to folders are
// not entered; dangling links and files that vanished are passed over silently.
//
// The first problem stops the copying. A walk error (a missing or unreadable folder) reads
// "IO error for operation on <path>: <system message>", with the system's error as its
// cause; a failed copy returns the system's error alone. Files copied before stay.
// The file names of the copies go to `copied`, when given. `output_names`, when given, are
// the names the output directory held before: a copy whose name is not among them is linked
// under its name without a first look at it. On `threads` threads the files are read and
// their copies written ahead of their turn, the lines and the copies' names coming in the
// walk's order all the same: what the copying leaves, and prints, is the same for any number.
Result<void> copy_images(std::string_view notes_root, std::string_view images_dir,
                         std::string_view output_dir, std::ostream& console,
                         std::unordered_set<std::string>* copied = nullptr,
                         const std::vector<std::string>* output_names = nullptr,
                         unsigned threads = 1);

// The attachments of notes kept in Obsidian (see is_attachment) whose file names are among
// `wanted`, wherever they lie below `notes_root`, copied flat to `output_dir` as copy_images
// copies the pictures, with the same lines and the same care for links. The pictures folder
// `notes_root` + "images/" is left to copy_images; hidden files and folders (".obsidian",
// ".trash"), the output directory when it lies inside, and sub-folders that cannot be read
// are passed over. With nothing wanted nothing is read. A missing notes folder is the walk
// error copy_images gives.
Result<void> copy_attachments(std::string_view notes_root, std::string_view output_dir,
                              const std::unordered_set<std::string>& wanted, std::ostream& console);

// Which items of a walk of the notes folder are the attachments copy_attachments copies: a
// walk that skips the folders the filter does not enter gives them all, and a walk that
// enters more folders (the notes' own) gives them all the same when it skips hidden ones.
class AttachmentFilter {
  public:
    AttachmentFilter(std::string_view notes_root, std::string_view output_dir);

    // Whether a walk looking for attachments goes into the folder at `folder`: not a hidden
    // folder, the pictures folder or the output directory.
    bool enters(std::string_view folder) const;
    // Whether the walk item is an attachment: a file (or link) that is not hidden, is an
    // attachment by its name (see is_attachment), and lies neither in the pictures folder
    // nor in the output directory.
    bool takes(const WalkItem& item) const;

  private:
    std::string images_dir_;
    std::string output_folder_;
};

// The name a file of the notes folder has once copied flat to the output directory: its
// last component, with bytes that are not UTF-8 turned into U+FFFD.
std::string file_name_text(const std::string& path);

}  // namespace skelda
