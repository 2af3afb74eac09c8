// The site build: one pass over the notes that writes the whole site.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "parse/notes_style.hpp"
#include "types/error.hpp"
#include "types/ordered_work.hpp"

namespace skelda {

// The directories of one build, each an absolute path ending in "/".
struct BuildPaths {
    std::string notes_root;  // the pictures lie in its sub-folder "images/"
    std::string output_dir;
};

// Builds the site from `paths.notes_root` into `paths.output_dir`, printing progress lines
// on `console`. The output directory is created when missing and must belong to the
// running user and be writable by nobody else (checked before anything is written into
// it), and is locked for the whole build (see OutputLock): while a build or a push holds
// it, the build stops at once with an error. Then: the stylesheet and fonts, the pictures
// of "images/", one page per note that is not for the game master only, the campaign page
// renamed to "index.html", and the tag index. Folders and notes that cannot be listed are
// skipped silently; the first other error stops the build; files already written stay.
//
// Notes are read and rendered on `threads` threads (at least one; by default every processor
// the process may run on), and their lines printed in walk order on the calling thread: the
// site, the console and the error are those of a build on one thread. On several threads the
// assets and pictures are copied while the notes are planned (their lines held until then),
// and a note's new page is written by the thread that rendered it.
//
// `style`: how the notes are written (the program's is fixed when it is built).
Result<void> run_build(const BuildPaths& paths, std::ostream& console,
                       unsigned threads = available_cores(), NotesStyle style = NotesStyle::Skelda);

// True when the walk should keep `path`: it names a directory (symlinks followed), or its
// last component has the extension "md", byte for byte. A leading dot does not start an
// extension (".md" has none), and neither does "..".
bool is_note_candidate(const std::string& path);

}  // namespace skelda
