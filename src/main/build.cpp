#include "main/build.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <unordered_set>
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
#include "types/names_looked_up.hpp"
#include "types/ordered_work.hpp"
#include "types/path.hpp"
#include "types/unnamed_file.hpp"
#include "types/walk.hpp"

namespace skelda {
namespace {

constexpr std::string_view GREEN = "\x1b[92m";
constexpr std::string_view YELLOW = "\x1b[93m";
constexpr std::string_view RED = "\x1b[91m";
constexpr std::string_view RESET = "\x1b[0m";

// A directory this program creates must pass the ownership check of the next build and
// push, so it is never writable by group or others, whatever the umask.
constexpr mode_t OUTPUT_DIR_MODE = 0755;

// Notes rendered ahead of the one whose page is being written, per thread: enough that the
// writer thread seldom waits for a long note or a thread the system put aside (four were
// too few on a loaded machine), few enough that the pages held stay a handful.
constexpr unsigned PAGES_IN_FLIGHT_PER_THREAD = 8;

// Threads that copy the pictures while the notes are planned on every core.
constexpr unsigned PICTURE_COPY_THREADS = 2;

// On this many cores or more, the pages' names are looked up in the output directory from
// the end of the pictures' copy to the first page, while the notes are read, on two fifths
// of the cores (six of fifteen): the pages are then named faster, each holding the
// directory's lock for less. On fewer cores the lookups only take time from the reading.
constexpr unsigned CORES_FOR_PAGE_NAME_LOOKUPS = 6;

unsigned page_name_lookup_threads(unsigned threads) {
    return threads >= CORES_FOR_PAGE_NAME_LOOKUPS ? threads * 2 / 5 : 0;
}

// A new page that the thread which rendered it wrote and named before the page's turn came:
// its name is removed again unless the page is kept when its turn comes, so that a build that
// stops at a note leaves no page of a later note.
class PageNamedAhead {
  public:
    explicit PageNamedAhead(std::string path) : path_(std::move(path)) {}
    PageNamedAhead(PageNamedAhead&& other) noexcept
        : path_(std::move(other.path_)), held_(std::exchange(other.held_, false)) {}
    PageNamedAhead& operator=(PageNamedAhead&& other) noexcept {
        std::swap(path_, other.path_);
        std::swap(held_, other.held_);
        return *this;
    }
    ~PageNamedAhead() {
        if (held_)
            ::unlink(path_.c_str());
    }

    void keep() { held_ = false; }

  private:
    std::string path_;
    bool held_ = true;
};

// What the threads make of one planned note: nothing for a note the plan keeps for the game
// master; otherwise the note read again (or the error of reading it), its rendering, and,
// for a new page, the page already written under its name (its text then released).
struct NoteOutcome {
    std::optional<Result<Note>> note;
    RenderedNote rendered;
    bool has_page = false;
    std::optional<PageNamedAhead> named_page;
};

// What the pages written make: the tag index of their notes and, in the obsidian style, the
// file names of the attachments they show or link.
struct PublishedNotes {
    TagIndex tags;
    std::unordered_set<std::string> attachments;
};

// Writes a new page under its name ahead of its turn; nothing when the system refuses, or
// something has that name already: the page's turn then writes it the ordinary way.
std::optional<PageNamedAhead> name_page_ahead(const std::string& output_dir,
                                              const PlannedNote& planned, std::string_view page) {
    std::string path = path_in_dir(output_dir, planned.page_name);
    auto unnamed = UnnamedFile::write(output_dir, page);
    if (unnamed && unnamed->name(path))
        return PageNamedAhead(std::move(path));
    return std::nullopt;
}

// Reads and renders a planned note; with `name_ahead`, also writes its page under its name
// when the page is new. The note's text is released here, on the thread that read it.
NoteOutcome render_planned_note(const BuildContext& context, const PlannedNote& planned,
                                bool name_ahead) {
    NoteOutcome outcome;
    if (!planned.published)
        return outcome;
    outcome.note = read_note(planned.path);
    if (!*outcome.note)
        return outcome;
    outcome.rendered = render_note(context, **outcome.note);
    std::string().swap((*outcome.note)->content);
    outcome.has_page = outcome.rendered.page.has_value();
    if (name_ahead && planned.new_page && outcome.has_page) {
        outcome.named_page =
            name_page_ahead(context.pages.output_dir(), planned, *outcome.rendered.page);
        if (outcome.named_page)
            outcome.rendered.page.reset();
    }
    return outcome;
}

// Prints a planned note's lines; returns whether it has a page to write, or the error of
// reading it (nothing printed then).
Result<bool> print_note_lines(const std::string& output_dir, const PlannedNote& planned,
                              NoteOutcome& outcome, std::ostream& console) {
    const std::string shown_path = console_text(planned.path);
    if (outcome.note && !*outcome.note)
        return std::unexpected(std::move(outcome.note->error()));
    // Only a note changed since it was planned can turn out to be the game master's when
    // rendered.
    if (!outcome.has_page) {
        console << YELLOW << "Skipped (Only4MJ): " << shown_path << RESET << "\n";
        return false;
    }
    console << GREEN << "Building: " << shown_path << RESET << "\n";
    if (planned.replaced_later)
        console << RED << "Page écrasée : " << console_text(output_dir + "/" + planned.page_name)
                << " (" << shown_path << ")" << RESET << "\n";
    console << outcome.rendered.console;
    return true;
}

// Writes a planned note's page on this thread; a new page is linked under its name without
// a look at the name first.
Result<void> write_planned_page(const std::string& output_dir, const PlannedNote& planned,
                                std::string_view page) {
    if (planned.new_page)
        return write_new_file_atomically(path_in_dir(output_dir, planned.page_name), page);
    return write_named_page(output_dir, planned.page_name, page);
}

// Writes the note's page: a page named ahead is kept, any other page is written here.
Result<void> write_rendered_page(const std::string& output_dir, const PlannedNote& planned,
                                 NoteOutcome& outcome) {
    if (outcome.named_page) {
        outcome.named_page->keep();
        outcome.named_page.reset();
        return {};
    }
    return write_planned_page(output_dir, planned, *outcome.rendered.page);
}

// Adds a note whose page is written to the tag index, and its attachments to those the site
// must hold.
void add_published(const PlannedNote& planned, NoteOutcome& outcome, PublishedNotes& published) {
    for (std::string& attachment : outcome.rendered.attachments)
        published.attachments.insert(std::move(attachment));
    TagIndex& tags = published.tags;
    Note& note = **outcome.note;
    // Only a page name other than the note's own is kept for the tag index.
    if (planned.page_name != page_file_name(note.path))
        note.page_name = planned.page_name;
    note.tags = std::move(outcome.rendered.tags);
    tags.add(note);
}

// The published notes' pages, each after its lines; returns the tag index of them.
// Notes are read and rendered on `threads` threads, a few at a time each, and handed over in
// walk order to this one, which prints their lines and keeps their pages, so the console and
// the site are exactly those of a loop that reads, renders and writes one note after the
// other. On several threads, a new page is written and named by the thread that rendered it,
// which spreads the naming of thousands of files in one folder over every core; a page of a
// note past the one where the build stops is taken back, so none is left. A page that lacks
// room on several threads is written again once the pages of later notes are taken back,
// as a build on one thread would have had the room they took. The pages a wiki link finds are
// known from the plan, so the order in which they are written plays no part in them.
Result<PublishedNotes> build_notes(const BuildPlan& plan, const BuildContext& context,
                                   std::ostream& console, unsigned threads) {
    const std::string& output_dir = context.pages.output_dir();
    PublishedNotes published;
    Result<void> written;
    run_in_order_or_alone<NoteOutcome>(
        // Each thread opens and closes the notes it reads and the pages it names itself.
        OrderedWorkShape{.count = plan.notes.size(),
                         .threads = threads,
                         .window = threads * PAGES_IN_FLIGHT_PER_THREAD,
                         .own_open_files = true},
        [&](std::size_t item) {
            return render_planned_note(context, plan.notes[item], threads > 1);
        },
        [&](std::size_t item, NoteOutcome& outcome) {
            const PlannedNote& planned = plan.notes[item];
            auto has_page = print_note_lines(output_dir, planned, outcome, console);
            if (!has_page) {
                written = std::unexpected(std::move(has_page.error()));
                return Turn::stop;
            }
            if (!*has_page)
                return Turn::next;
            written = write_rendered_page(output_dir, planned, outcome);
            // On several threads, pages of later notes may have taken the room: the page is
            // written again once they are taken back.
            if (!written && lacks_room(written.error()) && threads > 1)
                return Turn::alone;
            if (!written)
                return Turn::stop;
            add_published(planned, outcome, published);
            return Turn::next;
        },
        // Every page written ahead is taken back by now.
        [&](std::size_t item, NoteOutcome& outcome) {
            const PlannedNote& planned = plan.notes[item];
            written = write_planned_page(output_dir, planned, *outcome.rendered.page);
            if (written)
                add_published(planned, outcome, published);
            return written.has_value();
        });
    if (!written)
        return std::unexpected(std::move(written.error()));
    if (plan.unreadable)
        return std::unexpected(*plan.unreadable);
    return published;
}

bool is_missing(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// The attachments of a vault kept in Obsidian, by file name: the pictures copied from the
// pictures folder, and the attachments elsewhere in the vault, copied once the pages show
// them.
struct VaultAttachments {
    std::unordered_set<std::string> pictures;
    std::unordered_set<std::string> elsewhere;

    // Both, in no order.
    std::vector<std::string> names() const {
        std::vector<std::string> all(pictures.begin(), pictures.end());
        all.insert(all.end(), elsewhere.begin(), elsewhere.end());
        return all;
    }
};

// Writes the stylesheet and the fonts, then copies the pictures of `images_dir` (their lines
// go to `console`); stops at the first failure. Notes kept in Obsidian keep their pictures
// and documents anywhere in the vault (those their pages show are copied after the pages),
// so a vault without a pictures folder is no error; the file names of the pictures copied
// then go to `pictures`.
// `output_names`: the names the output directory held before, when known (see copy_images);
// the pictures are copied on `threads` threads.
Result<void> copy_assets_and_pictures(const BuildPaths& paths, const std::string& images_dir,
                                      const std::vector<std::string>* output_names,
                                      unsigned threads, NotesStyle style, std::ostream& console,
                                      std::unordered_set<std::string>& pictures) {
    if (auto written = write_assets(paths.output_dir); !written)
        return written;
    if (style != NotesStyle::Obsidian)
        return copy_images(paths.notes_root, images_dir, paths.output_dir, console, nullptr,
                           output_names, threads);
    if (!is_missing(images_dir)) {
        if (auto copied = copy_images(paths.notes_root, images_dir, paths.output_dir, console,
                                      &pictures, output_names, threads);
            !copied)
            return copied;
    }
    return {};
}

// Whether the pictures folder holds an entry whose copy would be a page: one whose name ends
// in ".html".
bool pictures_hold_pages(const std::string& images_dir) {
    Walk walk(images_dir);
    while (auto item = walk.next()) {
        if (!item->is_error() && item->path.ends_with(".html"))
            return true;
    }
    return false;
}

// Starts the lookups of the pages' names once both the walk has found the notes and the
// pictures are copied, whichever comes last: a lookup holds the output directory's lock
// shared, and the naming of each picture would wait for it.
class PageNameLookupStart {
  public:
    PageNameLookupStart(const std::string& output_dir, unsigned threads)
        : output_dir_(output_dir), threads_(threads) {}

    void notes_walked(const std::vector<std::string>& note_paths) {
        if (threads_ == 0)
            return;
        std::vector<std::string> copy = note_paths;
        const std::lock_guard lock(mutex_);
        note_paths_ = std::move(copy);
        start_when_ready();
    }
    void pictures_copied() {
        const std::lock_guard lock(mutex_);
        pictures_copied_ = true;
        start_when_ready();
    }
    // The lookups, once started.
    std::unique_ptr<NamesLookedUp> started() {
        const std::lock_guard lock(mutex_);
        return std::move(lookups_);
    }

  private:
    void start_when_ready() {
        if (note_paths_ && pictures_copied_)
            lookups_ = std::make_unique<NamesLookedUp>(output_dir_, std::move(*note_paths_),
                                                       page_file_name, threads_);
    }

    const std::string& output_dir_;
    const unsigned threads_;
    std::mutex mutex_;
    std::optional<std::vector<std::string>> note_paths_;
    bool pictures_copied_ = false;
    std::unique_ptr<NamesLookedUp> lookups_;
};

// What the build knows before it renders a note: the output directory's entries once the
// assets and pictures are there (nothing when it cannot be listed), and the plan; and the
// lookups of the pages' names, which may still be under way, and stop when the pages start.
struct Prepared {
    std::optional<std::vector<std::string>> listed;
    BuildPlan plan;
    std::unordered_set<std::string> pictures;  // in the obsidian style, their file names
    std::unique_ptr<NamesLookedUp> page_name_lookups;
};

// Writes the assets, copies the pictures and plans the build. Only this build writes into the
// output directory from here on: the pages it holds once the assets and pictures are there,
// and those the build writes, are all that wiki links can find. On several threads the assets
// and pictures are copied while the notes are planned, which only reads them, and the
// directory is listed before: the stylesheet and the fonts are never pages, and the pictures
// are copied first when one of them would be (an HTML file among them). Their lines are then
// held and come before the notes', as if one came after the other.
Result<Prepared> copy_and_plan(const BuildPaths& paths, const TagPattern& tag_pattern,
                               unsigned threads, std::ostream& console) {
    const auto list_output_dir = [&]() -> std::optional<std::vector<std::string>> {
        if (auto names = list_directory(paths.output_dir))
            return std::move(*names);
        return std::nullopt;
    };
    const std::string images_dir = paths.notes_root + "images/";
    const NotesStyle style = tag_pattern.style();
    if (threads > 1 && !pictures_hold_pages(images_dir)) {
        auto listed = list_output_dir();
        std::ostringstream picture_lines;
        std::unordered_set<std::string> pictures;
        Result<void> copied;
        std::optional<BuildPlan> plan;
        PageNameLookupStart lookups(paths.output_dir, page_name_lookup_threads(threads));
        {
            const std::jthread copier([&] {
                copied = copy_assets_and_pictures(paths, images_dir, listed ? &*listed : nullptr,
                                                  std::min(threads, PICTURE_COPY_THREADS), style,
                                                  picture_lines, pictures);
                lookups.pictures_copied();
            });
            plan = plan_build(paths.notes_root, paths.output_dir, listed, tag_pattern, threads,
                              [&](const std::vector<std::string>& note_paths) {
                                  lookups.notes_walked(note_paths);
                              });
        }
        console << picture_lines.view();
        if (!copied)
            return std::unexpected(std::move(copied.error()));
        return Prepared{std::move(listed), std::move(*plan), std::move(pictures),
                        lookups.started()};
    }
    std::unordered_set<std::string> pictures;
    if (auto copied =
            copy_assets_and_pictures(paths, images_dir, nullptr, threads, style, console, pictures);
        !copied)
        return std::unexpected(std::move(copied.error()));
    auto listed = list_output_dir();
    BuildPlan plan = plan_build(paths.notes_root, paths.output_dir, listed, tag_pattern, threads);
    return Prepared{std::move(listed), std::move(plan), std::move(pictures), nullptr};
}

// A thread that only destroys `object`, and so frees its memory away from the thread that
// goes on; where no thread can be started, the object is destroyed here.
template <class Object>
std::jthread let_go_on_another_thread(Object object) {
    try {
        return std::jthread([held = std::move(object)] {});
    } catch (const std::system_error&) {
        return std::jthread();
    }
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
    // One build or push at a time, from here to the end of the build. The owner is checked
    // after the creation so that a directory someone else slipped in meanwhile is refused too.
    auto lock = take_output_dir(output_dir);
    if (!lock)
        return std::unexpected(std::move(lock.error()));

    TagPattern tag_pattern(style);
    auto prepared = copy_and_plan(paths, tag_pattern, threads, console);
    if (!prepared)
        return std::unexpected(std::move(prepared.error()));
    auto& [listed, plan, pictures, page_name_lookups] = *prepared;
    const VaultAttachments attachment_files{
        std::move(pictures),
        std::unordered_set<std::string>(plan.attachments.begin(), plan.attachments.end())};
    // Notes of the obsidian style link to and embed the published notes of the plan's index.
    const bool obsidian = tag_pattern.style() == NotesStyle::Obsidian;
    const IndexedEmbeds embeds(plan.note_index);
    const AttachmentNames attachments =
        obsidian ? AttachmentNames(attachment_files.names()) : AttachmentNames();
    BuildContext context{std::move(tag_pattern),
                         SitePages(output_dir, std::move(listed), plan.written_pages()),
                         obsidian ? &embeds : nullptr, obsidian ? &plan.note_index : nullptr,
                         obsidian ? &attachments : nullptr};
    // Lookups still under way would now only hold up the naming of the pages.
    page_name_lookups.reset();
    auto published = build_notes(plan, context, console, threads);
    if (!published)
        return std::unexpected(std::move(published.error()));
    // The attachments kept elsewhere than in the pictures folder that the pages show or link,
    // and those only: a picture or a document that only the game master's notes use stays
    // private. A name the pictures folder gave is its file's, as in the default style; with
    // nothing left to copy the vault is not walked again.
    if (obsidian) {
        std::unordered_set<std::string>& wanted = published->attachments;
        std::erase_if(wanted, [&attachment_files](const std::string& name) {
            return attachment_files.pictures.contains(name) ||
                   !attachment_files.elsewhere.contains(name);
        });
        if (auto copied = copy_attachments(paths.notes_root, output_dir, wanted, console); !copied)
            return copied;
    }

    // While the campaign page is renamed and the tag index written, what only the pages
    // needed is let go on other threads: the names of every note, freed one by one, take
    // milliseconds.
    const std::jthread plan_let_go = let_go_on_another_thread(std::move(plan.notes));
    const std::jthread index_let_go = let_go_on_another_thread(std::move(plan.note_index));
    const std::jthread pages_let_go = let_go_on_another_thread(std::move(context.pages));

    const std::string campaign_page = output_dir + std::string(CAMPAIGN_PAGE_NAME);
    const std::string index_page = output_dir + std::string(INDEX_PAGE_NAME);
    if (auto renamed = rename_over_writable(campaign_page, index_page); !renamed)
        return renamed;

    // With no published note (every note skipped while an earlier build left the campaign
    // page), the tag index is written without sections.
    return published->tags.write(output_dir);
}

}  // namespace skelda
