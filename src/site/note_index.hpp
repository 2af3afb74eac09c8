// The names of a vault of notes kept in Obsidian: each published note's file name, folders
// and aliases, the page each one is published under, and which note a link's target names.
// Made once per build from the published notes, then only read (by any number of threads).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skelda {

// One published note as the index is given it.
struct VaultNote {
    std::string path;       // as the walk produced it: the notes root, then the note's path
    std::string page_name;  // the page file name of its file name alone ("Port.md": "Port.html")
    std::vector<std::string> aliases;  // the other names of the note (its front matter's)
};

// A published note with the names the index finds it by, read once: below the notes root,
// without ".md", and folded (fold_name). Made on any thread, so that the notes' names are
// read where the notes are, and the index only gathers them.
class IndexedNote {
  public:
    IndexedNote(std::string_view notes_root, VaultNote note);

  private:
    friend class NoteIndex;
    std::string_view relative() const {
        return std::string_view(path_).substr(relative_at_, relative_size_);
    }
    std::string_view name() const { return std::string_view(path_).substr(name_at_, name_size_); }

    std::string path_;               // as given
    std::string page_name_;          // as given, then as published
    std::uint32_t relative_at_ = 0;  // the path below the notes root, ".md" removed
    std::uint32_t relative_size_ = 0;
    std::uint32_t name_at_ = 0;  // the last component of the relative path
    std::uint32_t name_size_ = 0;
    std::string folded_relative_;
    std::string folded_name_;
    std::vector<std::string> folded_aliases_;
};

// Where a link leads: a published note's page, and the part of the link after its "#".
struct LinkedNote {
    std::string_view page_name;  // the page the note is published under (see NoteIndex)
    std::string_view note_path;  // the note's path, as given to the index
    std::string_view fragment;   // after the target's first "#": a heading's text as written,
                                 // "^id" for a block, or empty; a view into the target
};

class NoteIndex {
  public:
    NoteIndex() = default;  // no note: nothing resolves

    // `notes_root`: the folder the notes' paths start with, ending in "/". `notes`: the
    // published notes. Notes whose page names are the same get distinct ones (page_name).
    NoteIndex(std::string_view notes_root, std::vector<VaultNote> notes);
    // The same from notes already read for it (IndexedNote, made with the same notes root).
    NoteIndex(std::string_view notes_root, std::vector<IndexedNote> notes);

    // The index looks its names up through views into its notes: it moves, never copies.
    NoteIndex(NoteIndex&&) noexcept = default;
    NoteIndex& operator=(NoteIndex&&) noexcept = default;
    NoteIndex(const NoteIndex&) = delete;
    NoteIndex& operator=(const NoteIndex&) = delete;

    // An index filled note by note (see below).
    class Filler;

    std::size_t size() const { return notes_.size(); }

    // The page the `i`-th note given is published under. A page name that one note alone
    // has stays as given. Among the notes that share one, the note with the fewest folders
    // keeps it (then the first by path, byte for byte), and each other note gets its name
    // followed by its nearest folder that no other of them has at that place, in
    // parentheses: "places (Faerûn).html"; or, when that name is taken too, by a number
    // after it: "places (Faerûn) 2.html". So the names depend only on the published notes,
    // not on the order of the walk.
    const std::string& page_name(std::size_t i) const { return notes_[i].page_name_; }

    // The note a wiki link's target names, seen from the note at `from_path` (a path as
    // given to the index): "name", "Folder/name" or "/Folder/name", with or without ".md",
    // then optionally "#" and a fragment; "#fragment" alone names the note at `from_path`.
    // A name without "/" is the note whose file name (without ".md") is the name, else is
    // it ignoring case, else has it among its aliases ignoring case; a name with "/" is the
    // note whose path (without ".md") ends with it at a folder boundary, else does so
    // ignoring case; with a leading "/" the path must match from the notes root. Among
    // several, the one nearest the linking note's folder (fewest folders up and down
    // between them; then the one sharing more folders with it; then the one with fewer
    // folders; then the first by path, byte for byte). Nothing when no note matches.
    std::optional<LinkedNote> resolve(std::string_view target, std::string_view from_path) const;

    // The note a Markdown link's target names (already decoded: "%20" is a blank), seen
    // from the note at `from_path`: the path is read from the linking note's folder ("..",
    // "." and "/" as on the file system, a leading "/" from the notes root), with ".md"
    // added when it is missing; when no note lies there, the target is read as a wiki
    // link's (resolve) without its leading "./" and "../".
    std::optional<LinkedNote> resolve_relative(std::string_view target,
                                               std::string_view from_path) const;

  private:
    using Ids = std::vector<std::uint32_t>;
    static constexpr std::uint32_t NONE = UINT32_MAX;

    // Names to the notes that have them, in the order the notes were added: a table sized
    // once for all its names, keyed by views into the notes' own strings. One note may have
    // several names in one table (aliases), but a name lists each note once.
    class NameTable {
      public:
        explicit NameTable(std::size_t names = 0);
        // Adds the note `id` to the notes of `name`; returns the first note of the name.
        std::uint32_t add(std::string_view name, std::uint32_t id);
        // The first note of `name` (NONE when no note has it); next(entry) the following.
        std::uint32_t first(std::string_view name) const;
        std::uint32_t note(std::uint32_t entry) const { return entries_[entry].id; }
        std::uint32_t next(std::uint32_t entry) const { return entries_[entry].next; }

      private:
        struct Slot {
            std::string_view name;
            std::uint32_t first = NONE;  // entry of the first and last note of the name
            std::uint32_t last = NONE;
        };
        struct Entry {
            std::uint32_t id;
            std::uint32_t next;
        };
        std::size_t slot_of(std::string_view name) const;
        std::vector<Slot> slots_;  // a power of two of them, at least twice the names
        std::vector<Entry> entries_;
    };

    // Gives the notes that share a page name (`pages`, filled in the notes' order) distinct
    // ones; `shared`: the first note of each such name, in any order, any number of times.
    void assign_distinct_page_names(const NameTable& pages, Ids shared);
    std::optional<std::uint32_t> note_at(std::string_view path) const;
    std::optional<std::uint32_t> resolve_name(std::string_view name,
                                              std::string_view from_path) const;
    std::optional<std::uint32_t> resolve_path(std::string_view name, bool folded,
                                              std::string_view from_path) const;
    std::uint32_t nearest(const NameTable& table, std::uint32_t first,
                          std::string_view from_path) const;
    std::uint32_t nearest(const Ids& candidates, std::string_view from_path) const;
    LinkedNote linked(std::uint32_t id, std::string_view fragment) const;

    std::string notes_root_;
    std::vector<IndexedNote> notes_;
    NameTable by_path_;
    NameTable by_name_;
    NameTable by_folded_name_;
    NameTable by_folded_alias_;
};

// An index filled note by note, so that the names are gathered while the notes are still
// being read, then finished: the same index as from the same notes all at once.
class NoteIndex::Filler {
  public:
    // `most_notes`: the notes likely to be added at most (more take longer to finish).
    Filler(std::string_view notes_root, std::size_t most_notes);
    void add(IndexedNote note);
    NoteIndex finish() &&;

  private:
    // Empty tables of the names of `notes` notes (the aliases' aside).
    void make_tables(std::size_t notes);
    // Adds the names of the note `id`, in the index already, to the tables.
    void add_names_of(std::uint32_t id);

    NoteIndex index_;
    NameTable pages_;  // the notes' page names as given
    Ids shared_;       // the first note of each page name several notes have
    bool refill_ = false;
};

// `text` with its case folded and its characters composed, so that two names that differ
// only in case (or in how an accent is encoded) become one; invalid UTF-8 is kept as it is.
std::string fold_name(std::string_view text);

}  // namespace skelda
