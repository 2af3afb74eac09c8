// The campaign's pictures: every file below the pictures folder is copied, flattened, into
// the output directory, where the pages that show them lie.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "types/error.hpp"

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
// The file names of the copies go to `copied`, when given.
Result<void> copy_images(std::string_view notes_root, std::string_view images_dir,
                         std::string_view output_dir, std::ostream& console,
                         std::unordered_set<std::string>* copied = nullptr);

// The attachments of notes kept in Obsidian (see is_attachment) whose file names are among
// `wanted`, wherever they lie below `notes_root`, copied flat to `output_dir` as copy_images
// copies the pictures, with the same lines and the same care for links. The pictures folder
// `notes_root` + "images/" is left to copy_images; hidden files and folders (".obsidian",
// ".trash"), the output directory when it lies inside, and sub-folders that cannot be read
// are passed over. With nothing wanted nothing is read. A missing notes folder is the walk
// error copy_images gives.
Result<void> copy_attachments(std::string_view notes_root, std::string_view output_dir,
                              const std::unordered_set<std::string>& wanted, std::ostream& console);

// The file names (as copy_attachments would name their copies) of the attachments that
// copy_attachments finds below `notes_root`, in the walk's order, the same name once for each
// file; none when the notes folder cannot be read. Nothing is copied.
std::vector<std::string> attachment_names(std::string_view notes_root, std::string_view output_dir);

}  // namespace skelda
