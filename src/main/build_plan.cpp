#include "main/build_plan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "main/build.hpp"
#include "notejdr/front_matter.hpp"
#include "notejdr/note.hpp"
#include "notejdr/post.hpp"
#include "site/page_names.hpp"
#include "types/ordered_work.hpp"
#include "types/path.hpp"
#include "types/walk.hpp"

namespace skelda {
namespace {

// Planning a note takes a few microseconds, about as long as handing it from one thread to
// another: a thread takes a stretch of notes at a time. Planned notes are small (a path and
// a name), so many may wait for their turn.
constexpr std::size_t NOTES_PER_STRETCH = 32;
constexpr unsigned PLANNED_NOTES_IN_FLIGHT_PER_THREAD = 4 * NOTES_PER_STRETCH;

// Whether the campaign page lies in the output directory before the build writes any page.
bool campaign_page_left(const std::string& output_dir,
                        const std::optional<std::vector<std::string>>& listed) {
    if (listed)
        return std::find(listed->begin(), listed->end(), CAMPAIGN_PAGE_NAME) != listed->end();
    struct stat info {};
    return ::stat((output_dir + std::string(CAMPAIGN_PAGE_NAME)).c_str(), &info) == 0;
}

// Marks the published notes whose page a later step of the build replaces.
void mark_replaced_pages(BuildPlan& plan) {
    std::unordered_set<std::string_view> written_later(2 * plan.notes.size() + 2);
    if (plan.reaches_the_end) {
        written_later.insert(INDEX_PAGE_NAME);
        written_later.insert(TAGS_PAGE_NAME);
    }
    for (auto note = plan.notes.rbegin(); note != plan.notes.rend(); ++note) {
        if (!note->published)
            continue;
        note->replaced_later = !written_later.insert(note->page_name).second;
    }
}

// Marks the published notes whose page is a new file in the output directory listed as
// `listed`.
void mark_new_pages(BuildPlan& plan, const std::vector<std::string>& listed) {
    std::unordered_set<std::string_view> taken(listed.begin(), listed.end(),
                                               2 * (listed.size() + plan.notes.size()));
    for (PlannedNote& note : plan.notes) {
        if (note.published)
            note.new_page = taken.insert(note.page_name).second;
    }
}

// A folder right below the notes root, with the number of notes the walk finds before it.
struct TopFolder {
    std::string path;
    std::size_t notes_before;
};

// Adds to `notes` the notes among the items `walk` gives from here on: the regular files the
// walk keeps (see is_note_candidate), and with `skip_hidden` only those outside hidden files
// and folders; folders it cannot read are passed over. With `folders`, the folders are not
// gone into but added there.
void add_notes(Walk& walk, bool skip_hidden, std::vector<std::string>& notes,
               std::vector<TopFolder>* folders) {
    while (auto item = walk.next()) {
        if (item->is_error())
            continue;
        if ((skip_hidden && is_hidden(item->path)) || !is_note_candidate(item->path)) {
            walk.skip_directory();
            continue;
        }
        if (item->type == FileType::regular) {
            notes.push_back(std::move(item->path));
        } else if (folders && item->type == FileType::directory) {
            walk.skip_directory();
            folders->push_back(TopFolder{std::move(item->path), notes.size()});
        }
    }
}

// The notes below `notes_root` in walk order (see add_notes). The folders right below the
// root are walked on `threads` threads, each on one, and their notes put back in their place.
std::vector<std::string> walk_notes(const std::string& notes_root, bool skip_hidden,
                                    unsigned threads) {
    std::vector<std::string> notes;
    std::vector<TopFolder> folders;
    Walk walk(notes_root);
    // The root first: a folder, gone into (a note only if it is a note itself).
    if (auto root = walk.next(); root && !root->is_error() && root->type == FileType::regular &&
                                 is_note_candidate(root->path))
        notes.push_back(std::move(root->path));
    add_notes(walk, skip_hidden, notes, &folders);
    std::vector<std::string> root_notes = std::exchange(notes, {});
    std::size_t root_notes_taken = 0;
    const auto take_root_notes = [&](std::size_t up_to) {
        for (; root_notes_taken < up_to; ++root_notes_taken)
            notes.push_back(std::move(root_notes[root_notes_taken]));
    };
    run_in_order<std::vector<std::string>>(
        OrderedWorkShape{folders.size(), threads, std::max<std::size_t>(folders.size(), 1)},
        [&](std::size_t folder) {
            std::vector<std::string> found;
            Walk below = Walk::below(folders[folder].path);
            add_notes(below, skip_hidden, found, nullptr);
            return found;
        },
        [&](std::size_t folder, std::vector<std::string>& found) {
            take_root_notes(folders[folder].notes_before);
            std::move(found.begin(), found.end(), std::back_inserter(notes));
            return true;
        });
    take_root_notes(root_notes.size());
    return notes;
}

// A note as the plan reads it: what the plan keeps and, for a published note of the obsidian
// style, its names as the note index takes them (read here, on the thread that read it).
struct NoteRead {
    PlannedNote planned;
    std::optional<IndexedNote> indexed;
};

// The note at `path` as the plan reads it, or the error of reading it.
Result<NoteRead> plan_note(const std::string& notes_root, const std::string& path,
                           const TagPattern& tag_pattern) {
    auto note = read_note(path);
    if (!note)
        return std::unexpected(std::move(note.error()));
    FrontMatter front_matter;
    const bool obsidian = tag_pattern.style() == NotesStyle::Obsidian;
    if (obsidian)
        front_matter = read_front_matter(note->content, TagMatcher(tag_pattern));
    const bool published = !is_for_game_master(note->content, front_matter, tag_pattern);
    NoteRead read{PlannedNote{std::move(note->path), page_file_name(path), published, false, false},
                  std::nullopt};
    if (obsidian && published)
        read.indexed.emplace(notes_root, VaultNote{read.planned.path, read.planned.page_name,
                                                   std::move(front_matter.aliases)});
    return read;
}

// The note index of the published notes of `plan`, whose page names it then gives them.
void index_published_notes(const std::string& notes_root, BuildPlan& plan,
                           std::vector<IndexedNote> published) {
    plan.note_index = NoteIndex(notes_root, std::move(published));
    std::size_t indexed = 0;
    for (PlannedNote& note : plan.notes) {
        if (note.published)
            note.page_name = plan.note_index.page_name(indexed++);
    }
}

}  // namespace

std::vector<std::string> BuildPlan::written_pages() const {
    std::vector<std::string> pages;
    for (const PlannedNote& note : notes) {
        if (note.published)
            pages.push_back(note.page_name);
    }
    if (reaches_the_end) {
        pages.emplace_back(INDEX_PAGE_NAME);
        pages.emplace_back(TAGS_PAGE_NAME);
    }
    return pages;
}

BuildPlan plan_build(const std::string& notes_root, const std::string& output_dir,
                     const std::optional<std::vector<std::string>>& listed,
                     const TagPattern& tag_pattern, unsigned threads) {
    // A vault kept in Obsidian holds its settings, and the notes moved to its trash, in
    // hidden folders (".obsidian", ".trash"), which Obsidian itself does not show.
    const std::vector<std::string> paths =
        walk_notes(notes_root, tag_pattern.style() == NotesStyle::Obsidian, threads);
    BuildPlan plan;
    std::vector<IndexedNote> indexed;
    // Each note is read and looked at on any thread; the plan takes them in walk order and
    // stops at the first that cannot be read, as a loop over the walk would.
    run_in_order<Result<NoteRead>>(
        OrderedWorkShape{paths.size(), threads, threads * PLANNED_NOTES_IN_FLIGHT_PER_THREAD,
                         NOTES_PER_STRETCH},
        [&](std::size_t item) { return plan_note(notes_root, paths[item], tag_pattern); },
        [&](std::size_t, Result<NoteRead>& read) {
            if (!read) {
                plan.unreadable = std::move(read.error());
                return false;
            }
            plan.notes.push_back(std::move(read->planned));
            if (read->indexed)
                indexed.push_back(std::move(*read->indexed));
            return true;
        });
    if (tag_pattern.style() == NotesStyle::Obsidian)
        index_published_notes(notes_root, plan, std::move(indexed));
    const bool campaign_published =
        std::any_of(plan.notes.begin(), plan.notes.end(), [](const PlannedNote& note) {
            return note.published && note.page_name == CAMPAIGN_PAGE_NAME;
        });
    plan.reaches_the_end =
        !plan.unreadable && (campaign_published || campaign_page_left(output_dir, listed));
    mark_replaced_pages(plan);
    if (listed)
        mark_new_pages(plan, *listed);
    return plan;
}

}  // namespace skelda
