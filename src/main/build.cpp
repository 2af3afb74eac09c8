#include "main/build.hpp"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "notejdr/note.hpp"
#include "notejdr/post.hpp"
#include "tag_index/tag_index.hpp"
#include "template/site_pages.hpp"
#include "types/asset/copy_images.hpp"
#include "types/asset/embedded_assets.hpp"
#include "types/file.hpp"
#include "types/output_dir_guard.hpp"
#include "types/utf8.hpp"
#include "types/walk.hpp"

namespace skelda {
namespace {

constexpr std::string_view GREEN = "\x1b[92m";
constexpr std::string_view YELLOW = "\x1b[93m";
constexpr std::string_view RESET = "\x1b[0m";

// A directory this program creates must pass the ownership check of the next build and
// push, so it is never writable by group or others, whatever the umask.
constexpr mode_t OUTPUT_DIR_MODE = 0755;

// The part of the last path component after its last ".", if any.
std::optional<std::string_view> extension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    std::string_view name = path.substr(path.rfind('/') + 1);
    if (name == "..")
        return std::nullopt;
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

// Whether files that this process creates with mode 0666 can be read by their owner. The
// mask is read by setting it and putting it back, which is safe on the build's one thread.
bool owner_can_read_new_files() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return (mask & S_IRUSR) == 0;
}

// Walks the notes and writes the page of every note that is not for the game master;
// returns the published notes, their text released once their page is written (the tag
// index needs only their paths, names and tags).
Result<std::vector<Note>> build_notes(const BuildPaths& paths, std::ostream& console) {
    std::vector<Note> published_notes;
    const TagMatcher tag_matcher;
    KnownPages known_pages;
    // Only this build writes pages into the directory from here on: the pages it holds now
    // and those the build writes are all that wiki links can find. Without the listing,
    // each page is looked for.
    if (auto listed = list_directory(paths.output_dir))
        known_pages.limit_to(*listed);
    const RewriteContext context{tag_matcher, known_pages};
    // A page the build wrote counts as present without a look only if the build could open
    // it for reading, which the file-creation mask decides for the files it creates.
    const bool pages_readable = owner_can_read_new_files();
    std::ostringstream rendering_console;
    Walk walk(paths.notes_root);
    while (auto item = walk.next()) {
        if (item->is_error())
            continue;
        if (!is_note_candidate(item->path)) {
            walk.skip_directory();
            continue;
        }
        if (item->type != FileType::regular)
            continue;
        // The page is rendered before the note's line is printed, in the one pass over its
        // Markdown that also finds its tags; what the rendering prints waits in
        // `rendering_console` and follows the line, so the console reads as if the note
        // had been loaded, then built. A game-master note gives no page (its rendering stops
        // at its tag) and its lines are dropped. Rendering writes nothing, so what the wiki
        // links find in the output directory is the same either way.
        auto note = read_note(item->path);
        if (!note)
            return std::unexpected(std::move(note.error()));
        rendering_console.str({});
        const std::optional<std::string> page =
            render_post_collecting_tags(*note, paths.output_dir, rendering_console, context);
        if (!page) {
            console << YELLOW << "Skipped (Only4MJ): " << to_utf8_lossy(item->path) << RESET
                    << "\n";
            continue;
        }
        console << GREEN << "Building: " << to_utf8_lossy(item->path) << RESET << "\n";
        console << rendering_console.view();
        if (auto written = write_post(note->path, paths.output_dir, *page); !written)
            return std::unexpected(std::move(written.error()));
        if (pages_readable)
            known_pages.add_written(page_file_name(note->path));
        else
            known_pages.forget(page_file_name(note->path));
        std::string().swap(note->content);
        published_notes.push_back(std::move(*note));
    }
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

Result<void> run_build(const BuildPaths& paths, std::ostream& console) {
    const std::string& output_dir = paths.output_dir;
    // A failed creation is not reported here: writing the first file then fails instead.
    struct stat info {};
    if (::stat(output_dir.c_str(), &info) != 0)
        ::mkdir(output_dir.c_str(), OUTPUT_DIR_MODE);
    // Checked after the creation so that a directory someone else slipped in meanwhile is
    // refused too.
    if (auto owned = check_output_dir_owned(output_dir); !owned)
        return owned;

    if (auto written = write_assets(output_dir); !written)
        return written;
    if (auto copied = copy_images(paths.notes_root + "images/", output_dir, console); !copied)
        return copied;
    auto published_notes = build_notes(paths, console);
    if (!published_notes)
        return std::unexpected(std::move(published_notes.error()));

    const std::string campaign_page = output_dir + std::string(CAMPAIGN_PAGE_NAME);
    const std::string index_page = output_dir + std::string(INDEX_PAGE_NAME);
    if (std::rename(campaign_page.c_str(), index_page.c_str()) != 0)
        return std::unexpected(os_error(errno));

    // With no published note (every note skipped while an earlier build left the campaign
    // page), the tag index is written without sections.
    return write_tags_page(build_tag_map(*published_notes), output_dir);
}

}  // namespace skelda
