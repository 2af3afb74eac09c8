/*
 * Turns note paths into searchable names, files them in hash tables, and answers link targets by
 * looking those tables up and ranking the candidates by folder distance. Notes are appended to one
 * vector, and a note's position there is the number by which the tables know it. The table keys
 * are views into the notes' strings, so the vector must not reallocate once names are filed; the
 * filler watches for that and rebuilds the tables at the end if needed. Aliases are filed and
 * clashing page names settled in the finishing step, when all notes are known. Lookups go from the
 * strictest match to the loosest and measure distance only between notes that match equally well.
 */
#include "site/note_index.hpp"
#include "types/blanks.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace skelda {
namespace {

constexpr std::string_view NOTE_EXTENSION = ".md";
constexpr std::string_view PAGE_EXTENSION = ".html";

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string_view without_note_extension(std::string_view name) {
    // The strict comparison keeps a name that is nothing but ".md" whole, so the result is empty
    // only when the input is.
    if (name.size() > NOTE_EXTENSION.size() && ends_with(name, NOTE_EXTENSION))
        name.remove_suffix(NOTE_EXTENSION.size());
    return name;
}

// The components of `path` between its slashes, empty ones left out.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        // Without a slash left, `slash` is npos and substr takes the whole rest, so the last
        // component goes through the same lines as the others.
        const std::string_view part = path.substr(0, slash);
        if (!part.empty())
            parts.push_back(part);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

// `path` below `root`, when it starts there; otherwise the path itself.
std::string_view below_root(std::string_view path, std::string_view root) {
    // A path shorter than the root compares unequal here, so remove_prefix cannot run past its
    // end.
    if (path.substr(0, root.size()) == root)
        path.remove_prefix(root.size());
    return path;
}

// The folders of the note at `relative` (its last component is the note's own name).
std::vector<std::string_view> folders_of(std::string_view relative) {
    std::vector<std::string_view> parts = components(relative);
    if (!parts.empty())
        parts.pop_back();
    return parts;
}

// `target` cut at its first "#": the name, and what follows the "#".
std::pair<std::string_view, std::string_view> split_fragment(std::string_view target) {
    const std::size_t hash = target.find('#');
    if (hash == std::string_view::npos)
        return {target, {}};
    // Later "#" characters stay in the fragment: "Port#A#B" gives "Port" and "A#B".
    return {target.substr(0, hash), target.substr(hash + 1)};
}

// `path` read from the folder `folders` as the file system reads it: "." stays, ".." goes
// up, a leading "/" starts from the notes root. Nothing when ".." leaves the notes root.
std::optional<std::string> joined_path(const std::vector<std::string_view>& folders,
                                       std::string_view path) {
    std::vector<std::string_view> parts;
    // For a path with a leading "/", `parts` stays empty, which is the notes root; the slash
    // itself disappears in components().
    if (path.substr(0, 1) != "/")
        parts = folders;
    for (const std::string_view part : components(path)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // No folder is left to leave, so the path would climb above the notes root. An empty
            // result string is different: it stands for the root itself.
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string joined;
    for (const std::string_view part : parts) {
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    return joined;
}

// `path` without its leading "./" and "../" steps.
std::string_view without_leading_steps(std::string_view path) {
    // The steps may come in any mix: "./../../Port" gives "Port". A bare ".." without a slash
    // after it is left as it is.
    for (;;) {
        if (path.substr(0, 2) == "./")
            path.remove_prefix(2);
        else if (path.substr(0, 3) == "../")
            path.remove_prefix(3);
        else
            return path;
    }
}

// The last of the components of `path` (see components), or nothing.
std::string_view last_component(std::string_view path) {
    // Trailing slashes go first, so "a/b/" gives "b" and not an empty name. The result is a view
    // into `path` even when empty, which IndexedNote needs to compute offsets from its data
    // pointer.
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// How many folders the note at `relative` has, and how many of the first of them are the
// folders `from`, one for one.
struct FolderMatch {
    std::size_t folders = 0;
    std::size_t shared = 0;
};

// Walks the path without building a list of its folders. Each component is judged one step late,
// when the next one shows that it was a folder, so the note's own name is not counted. For "a/b/n"
// seen from the folders a, c: "a" matches, "b" does not, giving folders = 2 and shared = 1.
FolderMatch match_folders(std::string_view relative, const std::vector<std::string_view>& from) {
    FolderMatch match;
    bool matching = true;
    std::optional<std::string_view> before;  // the component before the current one: a folder
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string_view part = relative.substr(0, slash);
        if (!part.empty()) {
            if (before) {
                // Once one folder differs, `matching` stays false, so `shared` is the length of
                // the common beginning and not a count of equal folders further down.
                matching =
                    matching && match.folders < from.size() && from[match.folders] == *before;
                match.shared += matching ? 1 : 0;
                ++match.folders;
            }
            before = part;
        }
        if (slash == std::string_view::npos)
            break;
        relative.remove_prefix(slash + 1);
    }
    return match;
}

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers;
        // the cast makes the test hold on every platform.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Offsets, sizes and entry numbers are stored in 32 bits to keep notes and tables small; a value
// must be below 2^32, as higher bits are dropped.
std::uint32_t narrow(std::size_t value) {
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string fold_name(std::string_view text) {
    // Folding changes only the capitals of ASCII, and composes nothing there.
    if (is_ascii(text)) {
        std::string folded(text);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    // Both ways below use these same options, so a name folds to the same bytes whether or not it
    // fits the stack buffer.
    constexpr auto OPTIONS =
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    // A name's characters fit on the stack: decomposed once there, then composed and
    // written back as UTF-8 in place, as utf8proc_map does in a buffer it allocates. The
    // UTF-8 takes at most four bytes a character, and a zero byte follows it: one character
    // less than the buffer holds leaves room for it.
    std::array<utf8proc_int32_t, 256> characters;
    const utf8proc_ssize_t decomposed = utf8proc_decompose_custom(
        bytes, size, characters.data(), static_cast<utf8proc_ssize_t>(characters.size()), OPTIONS,
        nullptr, nullptr);
    // The result is the number of characters needed, even when that is more than the buffer holds.
    // An accented letter counts as its parts, so "é" takes two. 255 characters are handled here,
    // while 256 or more go on to utf8proc_map.
    if (decomposed >= 0 && decomposed < static_cast<utf8proc_ssize_t>(characters.size())) {
        const utf8proc_ssize_t length = utf8proc_reencode(characters.data(), decomposed, OPTIONS);
        if (length < 0)
            return std::string(text);
        return std::string(reinterpret_cast<const char*>(characters.data()),
                           static_cast<std::size_t>(length));
    }
    // A negative result is an error code, such as for invalid UTF-8; the larger buffer would not
    // help, so the text is returned unfolded.
    if (decomposed < 0)
        return std::string(text);
    // utf8proc_map allocates the result with malloc, hence std::free below. On an error it leaves
    // the pointer null, so the early return has nothing to release.
    utf8proc_uint8_t* folded = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(bytes, size, &folded, OPTIONS);
    if (length < 0)
        return std::string(text);
    std::string result(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
    std::free(folded);
    return result;
}

// The names are kept as offsets into path_ and not as views, because moving a short string moves
// its characters too and would leave views dangling. With the root "/v/" and the path
// "/v/Docs/Port.md", the relative path is 9 characters at 3 ("Docs/Port") and the name is 4
// characters at 8 ("Port").
IndexedNote::IndexedNote(std::string_view notes_root, VaultNote note)
    : path_(std::move(note.path)), page_name_(std::move(note.page_name)) {
    // The view must be of path_, since note.path has been moved from by now. The aliases were not
    // moved and can still be read below.
    const std::string_view path = path_;
    const std::string_view relative = without_note_extension(below_root(path, notes_root));
    const std::string_view name = last_component(relative);
    relative_at_ = narrow(static_cast<std::size_t>(relative.data() - path.data()));
    relative_size_ = narrow(relative.size());
    name_at_ = narrow(static_cast<std::size_t>(name.data() - path.data()));
    name_size_ = narrow(name.size());
    folded_relative_ = fold_name(relative);
    folded_name_ = fold_name(name);
    folded_aliases_.reserve(note.aliases.size());
    for (const std::string& alias : note.aliases)
        folded_aliases_.push_back(fold_name(alias));
}

// At most half the slots are filled as long as no more than `names` distinct names are added, so a
// probe reaches an empty slot and ends. For 3 names the size goes 2, 4, 8 and stops, as 8 is at
// least 6. A table for no names has no slots: first() copes with that, but add() must not be
// called on it.
NoteIndex::NameTable::NameTable(std::size_t names) {
    if (names == 0)
        return;
    std::size_t slots = 2;
    while (slots < 2 * names)
        slots *= 2;
    slots_.resize(slots);
    entries_.reserve(names);
}

// Linear probing: starts at the hash and steps on, wrapping at the end, until it meets the name or
// an empty slot. The mask replaces a modulo and works because the slot count is a power of two.
// The table must have slots.
std::size_t NoteIndex::NameTable::slot_of(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = std::hash<std::string_view>{}(name)&mask;
    while (slots_[at].first != NONE && slots_[at].name != name)
        at = (at + 1) & mask;
    return at;
}

std::uint32_t NoteIndex::NameTable::add(std::string_view name, std::uint32_t id) {
    Slot& slot = slots_[slot_of(name)];
    // One note can bring the same name twice, for example the aliases "Grom" and "grom" once
    // folded. Looking at the last entry is enough, because a note's names are added one after
    // another before the next note's.
    if (slot.first != NONE && entries_[slot.last].id == id)
        return entries_[slot.first].id;
    const auto entry = narrow(entries_.size());
    entries_.push_back(Entry{id, NONE});
    // The slot keeps a view of the first note's string, so that string must stay in place and
    // unchanged while the table is searched. Later notes of the name are linked behind the last
    // entry, which keeps the chain in the order of adding.
    if (slot.first == NONE) {
        slot.name = name;
        slot.first = entry;
    } else {
        entries_[slot.last].next = entry;
    }
    slot.last = entry;
    return entries_[slot.first].id;
}

// The result is an entry number, to be passed to note() and next(); add() in contrast returns a
// note's number. The two differ as soon as a note has several names or shares one.
std::uint32_t NoteIndex::NameTable::first(std::string_view name) const {
    if (slots_.empty())
        return NONE;
    return slots_[slot_of(name)].first;
}

// Reads each note into its indexed form, then hands over to the constructor below, so both build
// the index in the same way.
NoteIndex::NoteIndex(std::string_view notes_root, std::vector<VaultNote> notes)
    : NoteIndex(notes_root, [&] {
          std::vector<IndexedNote> indexed;
          indexed.reserve(notes.size());
          for (VaultNote& note : notes)
              indexed.emplace_back(notes_root, std::move(note));
          return indexed;
      }()) {}

NoteIndex::NoteIndex(std::string_view notes_root, std::vector<IndexedNote> notes) {
    // The exact count is promised, so the notes do not move while being added. Moving the finished
    // index into *this hands over the vector's storage without moving the notes, and the tables'
    // views remain valid.
    Filler filler(notes_root, notes.size());
    for (IndexedNote& note : notes)
        filler.add(std::move(note));
    *this = std::move(filler).finish();
}

NoteIndex::Filler::Filler(std::string_view notes_root, std::size_t most_notes) {
    index_.notes_root_ = notes_root;
    index_.notes_.reserve(most_notes);
    make_tables(most_notes);
}

// The page table and the list of shared names are filled together by add_names_of, so both start
// afresh here; otherwise a refill would mix old results with new ones.
void NoteIndex::Filler::make_tables(std::size_t notes) {
    index_.by_path_ = NameTable(notes);
    index_.by_name_ = NameTable(notes);
    index_.by_folded_name_ = NameTable(notes);
    pages_ = NameTable(notes);
    shared_.clear();
}

void NoteIndex::Filler::add(IndexedNote note) {
    std::vector<IndexedNote>& notes = index_.notes_;
    // Past the notes promised, the notes may move, and the names seen so far with them: the
    // tables are then filled again once all are there.
    refill_ = refill_ || notes.size() == notes.capacity();
    // The capacity test has to come before this line, since it is this push_back that may
    // reallocate. Once refill_ is set it stays set, and no more names are filed until finish().
    notes.push_back(std::move(note));
    if (!refill_)
        add_names_of(narrow(notes.size() - 1));
}

// Has to be called with rising ids, because the chains of the tables keep the order of adding and
// the groups of shared page names are read from them.
void NoteIndex::Filler::add_names_of(std::uint32_t id) {
    const IndexedNote& note = index_.notes_[id];
    index_.by_path_.add(note.path_, id);
    index_.by_name_.add(note.name(), id);
    index_.by_folded_name_.add(note.folded_name_, id);
    // add() returns the first note of the page name, which is another note when the name was seen
    // before. If notes 0, 2 and 5 share a page, 0 is pushed twice, once for note 2 and once for
    // note 5.
    if (const std::uint32_t first = pages_.add(note.page_name_, id); first != id)
        shared_.push_back(first);
}

NoteIndex NoteIndex::Filler::finish() && {
    const std::vector<IndexedNote>& notes = index_.notes_;
    // All notes are in place now, so views taken from here on hold. The tables are rebuilt for the
    // real count, as the promised one was too small.
    if (refill_) {
        make_tables(notes.size());
        for (std::uint32_t id = 0; id < notes.size(); ++id)
            add_names_of(id);
    }
    // The alias table cannot grow, and the number of aliases is known only now, so it is sized and
    // filled here and not in add().
    std::size_t aliases = 0;
    for (const IndexedNote& note : notes)
        aliases += note.folded_aliases_.size();
    index_.by_folded_alias_ = NameTable(aliases);
    for (std::uint32_t id = 0; id < notes.size(); ++id) {
        for (const std::string& alias : notes[id].folded_aliases_)
            index_.by_folded_alias_.add(alias, id);
    }
    // This comes last because it changes page names, and the keys of pages_ are views of them. The
    // index keeps no table by page name, so none of its own tables is affected.
    index_.assign_distinct_page_names(pages_, std::move(shared_));
    return std::move(index_);
}

void NoteIndex::assign_distinct_page_names(const NameTable& pages, Ids shared) {
    // A group is listed once for every note after its first, so the repeats are removed: {3, 0, 0}
    // becomes {0, 3}.
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    // The names given so far; the notes keep theirs until every group has its names, so that
    // the table's views stay valid.
    std::unordered_set<std::string> given;
    std::vector<std::pair<std::uint32_t, std::string>> renamed;
    const auto taken = [&](const std::string& page) {
        // A new name must clash neither with a page name any note was given nor with one handed
        // out in this run, even by another group.
        return pages.first(page) != NONE || given.contains(page);
    };
    // Groups in the order of their first note, so that numbered names come out the same
    // whatever the hashing.
    for (const std::uint32_t first_id : shared) {
        const std::uint32_t first = pages.first(notes_[first_id].page_name_);
        Ids group;
        for (std::uint32_t entry = first; entry != NONE; entry = pages.next(entry))
            group.push_back(pages.note(entry));
        // Sorting and the folder search below read these lists many times, so the paths are split
        // once per note.
        std::unordered_map<std::uint32_t, std::vector<std::string_view>> folders_by_id;
        for (const std::uint32_t id : group)
            folders_by_id.emplace(id, folders_of(notes_[id].relative()));
        const auto folders_of_note = [&](std::uint32_t id) -> const std::vector<std::string_view>& {
            return folders_by_id.at(id);
        };
        // After this sort the front note is the one that keeps the plain page name, and the loop
        // below starts at 1 to leave it alone.
        std::sort(group.begin(), group.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::make_tuple(folders_of_note(a).size(), std::string_view(notes_[a].path_)) <
                   std::make_tuple(folders_of_note(b).size(), std::string_view(notes_[b].path_));
        });
        const std::string_view base = notes_[group.front()].page_name_;
        const std::string_view stem = base.substr(
            0, ends_with(base, PAGE_EXTENSION) ? base.size() - PAGE_EXTENSION.size() : base.size());
        // Whether another note of the group has `folder` at `up` folders above its file.
        const auto shared_at = [&](std::uint32_t self, std::size_t up, std::string_view folder) {
            return std::any_of(group.begin(), group.end(), [&](std::uint32_t other) {
                const auto& folders = folders_of_note(other);
                return other != self && up < folders.size() &&
                       folders[folders.size() - 1 - up] == folder;
            });
        };
        for (std::size_t at = 1; at < group.size(); ++at) {
            const std::uint32_t id = group[at];
            const auto& folders = folders_of_note(id);
            // The nearest folder that tells this note from the others, else the nearest.
            std::string_view folder = folders.empty() ? std::string_view() : folders.back();
            // Looks from the note's own folder upwards. With "A/Maps/places" and "B/Maps/places"
            // the first keeps "places.html"; for the second, "Maps" is shared at step 0 and "B" is
            // not at step 1, so it becomes "places (B).html".
            for (std::size_t up = 0; up < folders.size(); ++up) {
                if (!shared_at(id, up, folders[folders.size() - 1 - up])) {
                    folder = folders[folders.size() - 1 - up];
                    break;
                }
            }
            const std::string named = std::string(stem) + " (" + std::string(folder) + ")";
            std::string page = named + std::string(PAGE_EXTENSION);
            // Numbering starts at 2, as the unnumbered name counts as the first. The loop ends
            // because the taken names are finite and each try is a new one.
            for (unsigned number = 2; taken(page); ++number)
                page = named + " " + std::to_string(number) + std::string(PAGE_EXTENSION);
            given.insert(page);
            renamed.emplace_back(id, std::move(page));
        }
    }
    for (auto& [id, page] : renamed)
        notes_[id].page_name_ = std::move(page);
}

// Compares whole paths byte for byte, with the notes root and ".md" included; neither case nor
// extension is forgiven here.
std::optional<std::uint32_t> NoteIndex::note_at(std::string_view path) const {
    const std::uint32_t entry = by_path_.first(path);
    if (entry == NONE)
        return std::nullopt;
    return by_path_.note(entry);
}

std::optional<std::uint32_t> NoteIndex::resolve_path(std::string_view name, bool folded,
                                                     std::string_view from_path) const {
    // `wanted` and `rest` may be views of this string, so it has to live until the function
    // returns.
    const std::string folded_name = folded ? fold_name(name) : std::string();
    const std::string_view wanted = folded ? std::string_view(folded_name) : name;
    const bool from_root = !wanted.empty() && wanted.front() == '/';
    const std::string_view rest = from_root ? wanted.substr(1) : wanted;
    // Only the notes of the path's last name can end with it.
    const NameTable& by_name = folded ? by_folded_name_ : by_name_;
    Ids ids;
    // Without a slash rfind gives npos, and adding 1 wraps to 0, which takes all of `rest`.
    for (std::uint32_t entry = by_name.first(rest.substr(rest.rfind('/') + 1)); entry != NONE;
         entry = by_name.next(entry)) {
        const std::uint32_t id = by_name.note(entry);
        const std::string_view relative =
            folded ? std::string_view(notes_[id].folded_relative_) : notes_[id].relative();
        // Equality is tested first, so in the second part the relative path is longer than `rest`
        // and the index cannot go below zero. "Docs/Port" matches "World/Docs/Port", where
        // character 5 is "/", but not "MyDocs/Port", where character 1 is "y".
        if (relative == rest || (!from_root && ends_with(relative, rest) &&
                                 relative[relative.size() - rest.size() - 1] == '/'))
            ids.push_back(id);
    }
    if (ids.empty())
        return std::nullopt;
    return ids.size() == 1 ? ids.front() : nearest(ids, from_path);
}

std::uint32_t NoteIndex::nearest(const NameTable& table, std::uint32_t first,
                                 std::string_view from_path) const {
    // Most names belong to one note, and then no folders need comparing. `first` must be a real
    // entry, not NONE.
    if (table.next(first) == NONE)
        return table.note(first);
    Ids ids;
    for (std::uint32_t entry = first; entry != NONE; entry = table.next(entry))
        ids.push_back(table.note(entry));
    return nearest(ids, from_path);
}

// `candidates` must not be empty, as the result of min_element is dereferenced.
std::uint32_t NoteIndex::nearest(const Ids& candidates, std::string_view from_path) const {
    const std::vector<std::string_view> from =
        folders_of(without_note_extension(below_root(from_path, notes_root_)));
    const auto rank = [&](std::uint32_t id) {
        const FolderMatch match = match_folders(notes_[id].relative(), from);
        // Steps up from the linking folder to the common one, plus steps down to the note. From
        // A/B to a note in A/C: one folder shared, one step up and one down, so 2.
        const std::size_t steps = (from.size() - match.shared) + (match.folders - match.shared);
        // Smaller is nearer; the path settles the rest, whatever the order of the walk.
        return std::make_tuple(steps, from.size() - match.shared, match.folders,
                               std::string_view(notes_[id].path_));
    };
    return *std::min_element(candidates.begin(), candidates.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return rank(a) < rank(b); });
}

// The result holds only views: the page name and path live in the index's notes, the fragment in
// the caller's target text, so both must outlive it.
LinkedNote NoteIndex::linked(std::uint32_t id, std::string_view fragment) const {
    return LinkedNote{notes_[id].page_name_, notes_[id].path_, fragment};
}

std::optional<std::uint32_t> NoteIndex::resolve_name(std::string_view name,
                                                     std::string_view from_path) const {
    name = without_note_extension(name);
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        // An exact match anywhere in the vault wins over a nearer one that differs in case, since
        // the folded pass runs only when the first finds nothing. Aliases are not tried for names
        // with a slash.
        for (const bool folded : {false, true}) {
            if (const std::optional<std::uint32_t> id = resolve_path(name, folded, from_path))
                return id;
        }
        return std::nullopt;
    }
    if (const std::uint32_t first = by_name_.first(name); first != NONE)
        return nearest(by_name_, first, from_path);
    // File names and aliases are both filed folded, so one folding serves the two lookups. File
    // names come first, and an alias cannot hide a note's real name.
    const std::string folded = fold_name(name);
    if (const std::uint32_t first = by_folded_name_.first(folded); first != NONE)
        return nearest(by_folded_name_, first, from_path);
    if (const std::uint32_t first = by_folded_alias_.first(folded); first != NONE)
        return nearest(by_folded_alias_, first, from_path);
    return std::nullopt;
}

std::optional<LinkedNote> NoteIndex::resolve(std::string_view target,
                                             std::string_view from_path) const {
    if (target.empty())
        return std::nullopt;
    // The blanks around a name or a heading are not read ("[[Grom ]]", and
    // "[[Grom | le forgeron]]" as tables often hold it).
    const auto [written_name, written_fragment] = split_fragment(target);
    // An empty name, as in "#Heading", means the linking note itself; it is found only if
    // from_path is the path of an indexed note.
    const std::string_view name = without_outer_blanks(written_name);
    const std::optional<std::uint32_t> id =
        name.empty() ? note_at(from_path) : resolve_name(name, from_path);
    if (!id)
        return std::nullopt;
    return linked(*id, without_outer_blanks(written_fragment));
}

std::optional<LinkedNote> NoteIndex::resolve_relative(std::string_view target,
                                                      std::string_view from_path) const {
    const auto [path, fragment] = split_fragment(target);
    // With nothing before the "#" there is no path to join, and resolve() handles the link to the
    // same page.
    if (path.empty())
        return resolve(target, from_path);
    const std::vector<std::string_view> from =
        folders_of(without_note_extension(below_root(from_path, notes_root_)));
    // From a note in Docs, "../Maps/Port" is joined to "Maps/Port" and looked up as the notes root
    // followed by "Maps/Port.md". The lookup is exact, so a difference in case falls through to
    // the search by name.
    if (std::optional<std::string> joined = joined_path(from, path)) {
        std::string full = notes_root_ + *joined;
        if (!ends_with(full, NOTE_EXTENSION))
            full += NOTE_EXTENSION;
        if (const std::optional<std::uint32_t> id = note_at(full))
            return linked(*id, fragment);
    }
    // Also reached when ".." climbed out of the notes root. A leading "/" survives the stripping,
    // so such a path still has to match from the root.
    const std::optional<std::uint32_t> id = resolve_name(without_leading_steps(path), from_path);
    if (!id)
        return std::nullopt;
    return linked(*id, fragment);
}

}  // namespace skelda
