// The names of a vault of notes kept in Obsidian: each published note's file name, folders
// and aliases, the page each one is published under, and which note a link's target names.
// Made once per build from the published notes, then only read (by any number of threads).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skelda {

// One published note as the index is given it.
struct VaultNote {
    std::string path;       // as the walk produced it: the notes root, then the note's path
    std::string page_name;  // the page file name of its file name alone ("Port.md": "Port.html")
    std::vector<std::string> aliases;  // the other names of the note (its front matter's)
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

    std::size_t size() const { return notes_.size(); }

    // The page the `i`-th note given is published under. A page name that one note alone
    // has stays as given. Among the notes that share one, the note with the fewest folders
    // keeps it (then the first by path, byte for byte), and each other note gets its name
    // followed by its nearest folder that no other of them has at that place, in
    // parentheses: "places (Faerûn).html"; or, when that name is taken too, by a number
    // after it: "places (Faerûn) 2.html". So the names depend only on the published notes,
    // not on the order of the walk.
    const std::string& page_name(std::size_t i) const { return notes_[i].page_name; }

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
    struct Indexed {
        std::string path;      // as given
        std::string relative;  // below the notes root, ".md" removed
        std::string name;      // the last component of `relative`
        std::string folded_relative;
        std::string page_name;             // as published
        std::vector<std::string> folders;  // of `relative`, from the notes root down
    };
    using Ids = std::vector<std::uint32_t>;

    void assign_distinct_page_names();
    std::optional<std::uint32_t> note_at(std::string_view path) const;
    std::optional<std::uint32_t> resolve_name(std::string_view name,
                                              std::string_view from_path) const;
    Ids ending_with(std::string_view name, bool folded) const;
    std::uint32_t nearest(const Ids& candidates, std::string_view from_path) const;
    LinkedNote linked(std::uint32_t id, std::string_view fragment) const;

    std::string notes_root_;
    std::vector<Indexed> notes_;
    std::unordered_map<std::string, std::uint32_t> by_path_;
    std::unordered_map<std::string, Ids> by_name_;
    std::unordered_map<std::string, Ids> by_folded_name_;
    std::unordered_map<std::string, Ids> by_folded_alias_;
};

// `text` with its case folded and its characters composed, so that two names that differ
// only in case (or in how an accent is encoded) become one; invalid UTF-8 is kept as it is.
std::string fold_name(std::string_view text);

}  // namespace skelda
