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
#include "types/asset/copy_images.hpp"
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

// What a walk of the notes folder finds: the notes in walk order and, in the obsidian
// style, the file names of the vault's attachments.
struct WalkedFiles {
    std::vector<std::string> notes;
    std::vector<std::string> attachments;
};

// What the walk keeps: with `skip_hidden` nothing of hidden files and folders; with
// `attachments` the attachments it takes.
struct NotesWalkRules {
    bool skip_hidden = false;
    std::optional<AttachmentFilter> attachments;
};

// Adds to `found` the notes among the items `walk` gives from here on (the regular files the
// walk keeps, see is_note_candidate) and the attachments; folders it cannot read are passed
// over. With `folders`, the folders are not gone into but added there.
void add_notes(Walk& walk, const NotesWalkRules& rules, WalkedFiles& found,
               std::vector<TopFolder>* folders) {
    while (auto item = walk.next()) {
        if (item->is_error())
            continue;
        if (rules.skip_hidden && is_hidden(item->path)) {
            walk.skip_directory();
            continue;
        }
        // An attachment is no note, and no folder to go into.
        if (rules.attachments && rules.attachments->takes(*item)) {
            found.attachments.push_back(file_name_text(item->path));
            continue;
        }
        if (!is_note_candidate(item->path)) {
            walk.skip_directory();
            continue;
        }
        if (item->type == FileType::regular) {
            found.notes.push_back(std::move(item->path));
        } else if (folders && item->type == FileType::directory) {
            walk.skip_directory();
            folders->push_back(TopFolder{std::move(item->path), found.notes.size()});
        }
    }
}

// The notes below `notes_root` in walk order, and the attachments, the root's first, then
// each folder's (see add_notes). The folders right below the root are walked on `threads`
// threads, each on one, and what they hold put back in its place.
WalkedFiles walk_notes(const std::string& notes_root, const NotesWalkRules& rules,
                       unsigned threads) {
    WalkedFiles found;
    std::vector<TopFolder> folders;
    Walk walk(notes_root);
    // The root first: a folder, gone into (a note only if it is a note itself).
    if (auto root = walk.next(); root && !root->is_error() && root->type == FileType::regular &&
                                 is_note_candidate(root->path))
        found.notes.push_back(std::move(root->path));
    add_notes(walk, rules, found, &folders);
    std::vector<std::string> root_notes = std::exchange(found.notes, {});
    std::size_t root_notes_taken = 0;
    const auto take_root_notes = [&](std::size_t up_to) {
        for (; root_notes_taken < up_to; ++root_notes_taken)
            found.notes.push_back(std::move(root_notes[root_notes_taken]));
    };
    run_in_order<WalkedFiles>(
        // Each thread opens and closes the folders it lists itself.
        OrderedWorkShape{.count = folders.size(),
                         .threads = threads,
                         .window = std::max<std::size_t>(folders.size(), 1),
                         .own_open_files = true},
        [&](std::size_t folder) {
            WalkedFiles below_folder;
            Walk below = Walk::below(folders[folder].path);
            add_notes(below, rules, below_folder, nullptr);
            return below_folder;
        },
        [&](std::size_t folder, WalkedFiles& below_folder) {
            take_root_notes(folders[folder].notes_before);
            std::move(below_folder.notes.begin(), below_folder.notes.end(),
                      std::back_inserter(found.notes));
            std::move(below_folder.attachments.begin(), below_folder.attachments.end(),
                      std::back_inserter(found.attachments));
            return true;
        });
    take_root_notes(root_notes.size());
    return found;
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

// Keeps `index`, the note index of the published notes of `plan`, and gives them its page
// names.
void index_published_notes(BuildPlan& plan, NoteIndex index) {
    plan.note_index = std::move(index);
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
                     const TagPattern& tag_pattern, unsigned threads, const NotesWalked& walked) {
    // A vault kept in Obsidian holds its settings, and the notes moved to its trash, in
    // hidden folders (".obsidian", ".trash"), which Obsidian itself does not show; its
    // pictures and documents lie anywhere among its notes.
    NotesWalkRules rules;
    if (tag_pattern.style() == NotesStyle::Obsidian) {
        rules.skip_hidden = true;
        rules.attachments.emplace(notes_root, output_dir);
    }
    WalkedFiles found = walk_notes(notes_root, rules, threads);
    const std::vector<std::string>& paths = found.notes;
    if (walked)
        walked(paths);
    BuildPlan plan;
    plan.attachments = std::move(found.attachments);
    // The note index gathers the published notes' names as they come.
    std::optional<NoteIndex::Filler> index;
    if (tag_pattern.style() == NotesStyle::Obsidian)
        index.emplace(notes_root, paths.size());
    // Each note is read and looked at on any thread; the plan takes them in walk order and
    // stops at the first that cannot be read, as a loop over the walk would.
    run_in_order<Result<NoteRead>>(
        // Each thread opens and closes the notes it reads itself.
        OrderedWorkShape{.count = paths.size(),
                         .threads = threads,
                         .window = threads * PLANNED_NOTES_IN_FLIGHT_PER_THREAD,
                         .stretch = NOTES_PER_STRETCH,
                         .own_open_files = true},
        [&](std::size_t item) { return plan_note(notes_root, paths[item], tag_pattern); },
        [&](std::size_t, Result<NoteRead>& read) {
            if (!read) {
                plan.unreadable = std::move(read.error());
                return false;
            }
            plan.notes.push_back(std::move(read->planned));
            if (read->indexed)
                index->add(std::move(*read->indexed));
            return true;
        });
    if (index)
        index_published_notes(plan, std::move(*index).finish());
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
