#include "main/build.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "main/build_plan.hpp"
#include "main/output_lock.hpp"
#include "notejdr/note.hpp"
#include "notejdr/post.hpp"
#include "site/page_names.hpp"
#include "tag_index/tag_index.hpp"
#include "types/asset/copy_images.hpp"
#include "types/asset/embedded_assets.hpp"
#include "types/console_text.hpp"
#include "types/file.hpp"
#include "types/ordered_work.hpp"
#include "types/output_dir_guard.hpp"
#include "types/path.hpp"

namespace skelda {
namespace {

constexpr std::string_view GREEN = "\x1b[92m";
constexpr std::string_view YELLOW = "\x1b[93m";
constexpr std::string_view RED = "\x1b[91m";
constexpr std::string_view RESET = "\x1b[0m";

// A directory this program creates must pass the ownership check of the next build and
// push, so it is never writable by group or others, whatever the umask.
constexpr mode_t OUTPUT_DIR_MODE = 0755;

// Notes rendered ahead of the one whose page is being written, per thread: enough that no
// thread waits for another's slow note, few enough that the pages held stay a handful.
constexpr unsigned PAGES_IN_FLIGHT_PER_THREAD = 4;

// What the threads make of one planned note: nothing for a note the plan keeps for the game
// master; otherwise the note read again (or the error of reading it) and its rendering.
struct NoteOutcome {
    std::optional<Result<Note>> note;
    RenderedNote rendered;
};

NoteOutcome render_planned_note(const BuildContext& context, const PlannedNote& planned) {
    NoteOutcome outcome;
    if (!planned.published)
        return outcome;
    outcome.note = read_note(planned.path);
    if (*outcome.note)
        outcome.rendered = render_note(context, **outcome.note);
    return outcome;
}

// Prints a planned note's lines, writes its page and keeps it among the published notes;
// the first error stops the build. Called in walk order, so the console and the output
// directory change exactly as in a loop that reads, renders and writes one note after the
// other, whatever the threads that rendered them.
Result<void> write_note(const std::string& output_dir, const PlannedNote& planned,
                        NoteOutcome& outcome, std::ostream& console,
                        std::vector<Note>& published_notes) {
    const std::string shown_path = console_text(planned.path);
    if (outcome.note && !*outcome.note)
        return std::unexpected(std::move(outcome.note->error()));
    // Only a note changed since it was planned can turn out to be the game master's when
    // rendered.
    if (!outcome.note || !outcome.rendered.page) {
        console << YELLOW << "Skipped (Only4MJ): " << shown_path << RESET << "\n";
        return {};
    }
    Note& note = **outcome.note;
    console << GREEN << "Building: " << shown_path << RESET << "\n";
    if (planned.replaced_later)
        console << RED << "Page écrasée : " << console_text(output_dir + "/" + planned.page_name)
                << " (" << shown_path << ")" << RESET << "\n";
    console << outcome.rendered.console;
    if (auto written = write_named_page(output_dir, planned.page_name, *outcome.rendered.page);
        !written)
        return written;
    note.page_name = planned.page_name;
    note.tags = std::move(outcome.rendered.tags);
    std::string().swap(note.content);
    published_notes.push_back(std::move(note));
    return {};
}

// The published notes' pages, in walk order, each after its lines; returns the published
// notes, their text released once their page is written (the tag index needs only their
// paths, names and tags). Notes are read and rendered on `threads` threads, a few at a time
// each, and their pages written in walk order on this one. The pages a wiki link finds are
// known from the plan, so the order in which they are written plays no part in them.
Result<std::vector<Note>> build_notes(const BuildPlan& plan, const BuildContext& context,
                                      std::ostream& console, unsigned threads) {
    const std::string& output_dir = context.pages.output_dir();
    std::vector<Note> published_notes;
    Result<void> written;
    run_in_order<NoteOutcome>(
        OrderedWorkShape{plan.notes.size(), threads, threads * PAGES_IN_FLIGHT_PER_THREAD},
        [&](std::size_t item) { return render_planned_note(context, plan.notes[item]); },
        [&](std::size_t item, NoteOutcome& outcome) {
            written = write_note(output_dir, plan.notes[item], outcome, console, published_notes);
            return written.has_value();
        });
    if (!written)
        return std::unexpected(std::move(written.error()));
    if (plan.unreadable)
        return std::unexpected(*plan.unreadable);
    return published_notes;
}

}  // namespace

bool is_note_candidate(const std::string& path) {
    // A note passes on its name alone; only other entries need the file system's answer.
    if (extension(path) == "md")
        return true;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<void> run_build(const BuildPaths& paths, std::ostream& console, unsigned threads,
                       NotesStyle style) {
    threads = std::max(threads, 1u);
    const std::string& output_dir = paths.output_dir;
    // A failed creation is not reported here: writing the first file then fails instead.
    struct stat info {};
    if (::stat(output_dir.c_str(), &info) != 0)
        ::mkdir(output_dir.c_str(), OUTPUT_DIR_MODE);
    // Checked after the creation so that a directory someone else slipped in meanwhile is
    // refused too.
    if (auto owned = check_output_dir_owned(output_dir); !owned)
        return owned;
    // One build or push at a time, from here to the end of the build.
    auto lock = OutputLock::take(output_dir);
    if (!lock)
        return std::unexpected(std::move(lock.error()));
    // What an earlier build killed midway left: its temporary files would otherwise be
    // published by the next push.
    remove_temporary_files(output_dir);

    if (auto written = write_assets(output_dir); !written)
        return written;
    if (auto copied =
            copy_images(paths.notes_root, paths.notes_root + "images/", output_dir, console);
        !copied)
        return copied;
    TagPattern tag_pattern(style);
    // Only this build writes into the directory from here on: the pages it holds now and
    // those the build writes are all that wiki links can find.
    std::optional<std::vector<std::string>> listed;
    if (auto names = list_directory(output_dir))
        listed = std::move(*names);
    const BuildPlan plan = plan_build(paths.notes_root, output_dir, listed, tag_pattern, threads);
    // Notes of the obsidian style link to and embed the published notes of the plan's index.
    const bool obsidian = tag_pattern.style() == NotesStyle::Obsidian;
    const IndexedEmbeds embeds(plan.note_index);
    const BuildContext context{std::move(tag_pattern),
                               SitePages(output_dir, std::move(listed), plan.written_pages()),
                               obsidian ? &embeds : nullptr, obsidian ? &plan.note_index : nullptr};
    auto published_notes = build_notes(plan, context, console, threads);
    if (!published_notes)
        return std::unexpected(std::move(published_notes.error()));

    const std::string campaign_page = output_dir + std::string(CAMPAIGN_PAGE_NAME);
    const std::string index_page = output_dir + std::string(INDEX_PAGE_NAME);
    if (auto renamed = rename_over_writable(campaign_page, index_page); !renamed)
        return renamed;

    // With no published note (every note skipped while an earlier build left the campaign
    // page), the tag index is written without sections.
    return write_tags_page(build_tag_map(*published_notes), output_dir);
}

}  // namespace skelda
