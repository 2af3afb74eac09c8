#include "site/note_index.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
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
    if (name.size() > NOTE_EXTENSION.size() && ends_with(name, NOTE_EXTENSION))
        name.remove_suffix(NOTE_EXTENSION.size());
    return name;
}

// The components of `path` between its slashes, empty ones left out.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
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
    return {target.substr(0, hash), target.substr(hash + 1)};
}

// `path` read from the folder `folders` as the file system reads it: "." stays, ".." goes
// up, a leading "/" starts from the notes root. Nothing when ".." leaves the notes root.
std::optional<std::string> joined_path(const std::vector<std::string_view>& folders,
                                       std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.substr(0, 1) != "/")
        parts = folders;
    for (const std::string_view part : components(path)) {
        if (part == ".")
            continue;
        if (part == "..") {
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
    for (;;) {
        if (path.substr(0, 2) == "./")
            path.remove_prefix(2);
        else if (path.substr(0, 3) == "../")
            path.remove_prefix(3);
        else
            return path;
    }
}

}  // namespace

std::string fold_name(std::string_view text) {
    utf8proc_uint8_t* folded = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &folded,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
    if (length < 0)
        return std::string(text);
    std::string result(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
    std::free(folded);
    return result;
}

NoteIndex::NoteIndex(std::string_view notes_root, std::vector<VaultNote> notes)
    : notes_root_(notes_root) {
    notes_.reserve(notes.size());
    for (VaultNote& note : notes) {
        const auto id = static_cast<std::uint32_t>(notes_.size());
        Indexed indexed;
        indexed.relative = without_note_extension(below_root(note.path, notes_root_));
        for (const std::string_view folder : folders_of(indexed.relative))
            indexed.folders.emplace_back(folder);
        const std::vector<std::string_view> parts = components(indexed.relative);
        indexed.name = parts.empty() ? std::string() : std::string(parts.back());
        indexed.folded_relative = fold_name(indexed.relative);
        indexed.page_name = std::move(note.page_name);
        by_path_.emplace(note.path, id);
        by_name_[indexed.name].push_back(id);
        by_folded_name_[fold_name(indexed.name)].push_back(id);
        for (const std::string& alias : note.aliases) {
            Ids& ids = by_folded_alias_[fold_name(alias)];
            if (ids.empty() || ids.back() != id)
                ids.push_back(id);
        }
        indexed.path = std::move(note.path);
        notes_.push_back(std::move(indexed));
    }
    assign_distinct_page_names();
}

void NoteIndex::assign_distinct_page_names() {
    std::unordered_map<std::string, Ids> sharing;
    std::unordered_set<std::string> taken;
    for (std::uint32_t id = 0; id < notes_.size(); ++id) {
        sharing[notes_[id].page_name].push_back(id);
        taken.insert(notes_[id].page_name);
    }
    // Groups in the order of their first note, so that numbered names come out the same
    // whatever the hashing.
    std::vector<Ids*> groups;
    for (std::uint32_t id = 0; id < notes_.size(); ++id) {
        Ids& group = sharing[notes_[id].page_name];
        if (group.size() > 1 && group.front() == id)
            groups.push_back(&group);
    }
    for (Ids* group_pointer : groups) {
        Ids group = *group_pointer;
        std::sort(group.begin(), group.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::make_tuple(notes_[a].folders.size(), std::string_view(notes_[a].path)) <
                   std::make_tuple(notes_[b].folders.size(), std::string_view(notes_[b].path));
        });
        const std::string base = notes_[group.front()].page_name;
        const std::string_view stem = std::string_view(base).substr(
            0, ends_with(base, PAGE_EXTENSION) ? base.size() - PAGE_EXTENSION.size() : base.size());
        // Whether another note of the group has `folder` at `up` folders above its file.
        const auto shared_at = [&](std::uint32_t self, std::size_t up, std::string_view folder) {
            return std::any_of(group.begin(), group.end(), [&](std::uint32_t other) {
                const auto& folders = notes_[other].folders;
                return other != self && up < folders.size() &&
                       folders[folders.size() - 1 - up] == folder;
            });
        };
        for (std::size_t at = 1; at < group.size(); ++at) {
            const std::uint32_t id = group[at];
            const auto& folders = notes_[id].folders;
            // The nearest folder that tells this note from the others, else the nearest.
            std::string_view folder = folders.empty() ? std::string_view() : folders.back();
            for (std::size_t up = 0; up < folders.size(); ++up) {
                if (!shared_at(id, up, folders[folders.size() - 1 - up])) {
                    folder = folders[folders.size() - 1 - up];
                    break;
                }
            }
            const std::string named = std::string(stem) + " (" + std::string(folder) + ")";
            std::string page = named + std::string(PAGE_EXTENSION);
            for (unsigned number = 2; taken.contains(page); ++number)
                page = named + " " + std::to_string(number) + std::string(PAGE_EXTENSION);
            taken.insert(page);
            notes_[id].page_name = std::move(page);
        }
    }
}

std::optional<std::uint32_t> NoteIndex::note_at(std::string_view path) const {
    const auto found = by_path_.find(std::string(path));
    if (found == by_path_.end())
        return std::nullopt;
    return found->second;
}

NoteIndex::Ids NoteIndex::ending_with(std::string_view name, bool folded) const {
    Ids ids;
    const std::string wanted = folded ? fold_name(name) : std::string(name);
    const bool from_root = !wanted.empty() && wanted.front() == '/';
    const std::string_view rest = from_root ? std::string_view(wanted).substr(1) : wanted;
    // Only the notes of the path's last name can end with it.
    const auto& by_name = folded ? by_folded_name_ : by_name_;
    const auto same_name = by_name.find(std::string(rest.substr(rest.rfind('/') + 1)));
    if (same_name == by_name.end())
        return ids;
    for (const std::uint32_t id : same_name->second) {
        const std::string_view relative = folded ? notes_[id].folded_relative : notes_[id].relative;
        if (relative == rest || (!from_root && ends_with(relative, rest) &&
                                 relative[relative.size() - rest.size() - 1] == '/'))
            ids.push_back(id);
    }
    return ids;
}

std::uint32_t NoteIndex::nearest(const Ids& candidates, std::string_view from_path) const {
    const std::vector<std::string_view> from =
        folders_of(without_note_extension(below_root(from_path, notes_root_)));
    const auto rank = [&](std::uint32_t id) {
        const auto& folders = notes_[id].folders;
        std::size_t shared = 0;
        while (shared < folders.size() && shared < from.size() && folders[shared] == from[shared])
            ++shared;
        const std::size_t steps = (from.size() - shared) + (folders.size() - shared);
        // Smaller is nearer; the path settles the rest, whatever the order of the walk.
        return std::make_tuple(steps, from.size() - shared, folders.size(),
                               std::string_view(notes_[id].path));
    };
    return *std::min_element(candidates.begin(), candidates.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return rank(a) < rank(b); });
}

LinkedNote NoteIndex::linked(std::uint32_t id, std::string_view fragment) const {
    return LinkedNote{notes_[id].page_name, notes_[id].path, fragment};
}

std::optional<std::uint32_t> NoteIndex::resolve_name(std::string_view name,
                                                     std::string_view from_path) const {
    name = without_note_extension(name);
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        for (const bool folded : {false, true}) {
            if (const Ids ids = ending_with(name, folded); !ids.empty())
                return nearest(ids, from_path);
        }
        return std::nullopt;
    }
    const std::string key(name);
    if (const auto found = by_name_.find(key); found != by_name_.end())
        return nearest(found->second, from_path);
    const std::string folded = fold_name(name);
    if (const auto found = by_folded_name_.find(folded); found != by_folded_name_.end())
        return nearest(found->second, from_path);
    if (const auto found = by_folded_alias_.find(folded); found != by_folded_alias_.end())
        return nearest(found->second, from_path);
    return std::nullopt;
}

std::optional<LinkedNote> NoteIndex::resolve(std::string_view target,
                                             std::string_view from_path) const {
    if (target.empty())
        return std::nullopt;
    const auto [name, fragment] = split_fragment(target);
    const std::optional<std::uint32_t> id =
        name.empty() ? note_at(from_path) : resolve_name(name, from_path);
    if (!id)
        return std::nullopt;
    return linked(*id, fragment);
}

std::optional<LinkedNote> NoteIndex::resolve_relative(std::string_view target,
                                                      std::string_view from_path) const {
    const auto [path, fragment] = split_fragment(target);
    if (path.empty())
        return resolve(target, from_path);
    const std::vector<std::string_view> from =
        folders_of(without_note_extension(below_root(from_path, notes_root_)));
    if (std::optional<std::string> joined = joined_path(from, path)) {
        std::string full = notes_root_ + *joined;
        if (!ends_with(full, NOTE_EXTENSION))
            full += NOTE_EXTENSION;
        if (const std::optional<std::uint32_t> id = note_at(full))
            return linked(*id, fragment);
    }
    const std::optional<std::uint32_t> id = resolve_name(without_leading_steps(path), from_path);
    if (!id)
        return std::nullopt;
    return linked(*id, fragment);
}

}  // namespace skelda
