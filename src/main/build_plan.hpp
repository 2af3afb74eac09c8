// What a build will do before it writes any page: every note the walk finds, in walk
// order, with its page name, whether it is published, and whether its page will be
// replaced later in the same build; and so every page the build writes. Wiki links are
// resolved against it, so that a page's links never depend on the order of the walk. For
// notes kept in Obsidian it also holds the names of the published notes (note_index), which
// give them distinct page names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "parse/tag_matcher.hpp"
#include "site/note_index.hpp"
#include "types/error.hpp"

namespace skelda {

struct PlannedNote {
    std::string path;       // as the walk produced it
    std::string page_name;  // page_file_name of the path; in the obsidian style, the note
                            // index's page name for a published note
    bool published = false;
    // Published, and its page will be replaced later in this build: by a later published
    // note with the same page name, by the campaign page's rename to "index.html", or by the
    // tag index "tags.html".
    bool replaced_later = false;
    // Published, and its page is a new file: nothing had its name in the output directory
    // when the build started writing pages, and no earlier note of this build writes it.
    // False whenever the directory could not be listed.
    bool new_page = false;
};

struct BuildPlan {
    // Walk order, up to (not including) the first note that cannot be read.
    std::vector<PlannedNote> notes;
    // That note's error: the build stops there, after the notes before it.
    std::optional<Error> unreadable;
    // Whether the build goes on to the rename of the campaign page and the tag index: every
    // note can be read, and the campaign page will be there (written by this build, or left
    // by an earlier one).
    bool reaches_the_end = false;
    // In the obsidian style, the published notes' names (empty otherwise).
    NoteIndex note_index;
    // In the obsidian style, the file names of the vault's attachments that lie elsewhere
    // than in the pictures folder (see AttachmentFilter), in no particular order; a name
    // comes once for each file.
    std::vector<std::string> attachments;

    // The page file names this build writes: the published notes' pages, then "index.html"
    // and "tags.html" when it reaches the end.
    std::vector<std::string> written_pages() const;
};

// Called with the notes' paths, in walk order, once the walk has found them.
using NotesWalked = std::function<void(const std::vector<std::string>& note_paths)>;

// Walks `notes_root` (see is_note_candidate; in the obsidian style hidden files and folders
// are passed over) and reads every note once, keeping only its
// name and whether it is for the game master (in the obsidian style, or kept private by its
// front matter, whose aliases go to the note index). `listed`: the names in the output directory
// when the build starts writing pages, or nothing when it cannot be listed (the campaign
// page left there is then looked for at `output_dir`). The notes are read on `threads`
// threads (at least one); the plan is the same for any number. `walked`, when given, is
// called with the notes' paths in walk order once the walk has found them, before any is
// read.
BuildPlan plan_build(const std::string& notes_root, const std::string& output_dir,
                     const std::optional<std::vector<std::string>>& listed,
                     const TagPattern& tag_pattern, unsigned threads,
                     const NotesWalked& walked = {});

}  // namespace skelda
