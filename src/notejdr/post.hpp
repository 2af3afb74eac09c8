// The page of one note: its file name, its title, and the rendering that turns the note's
// Markdown, through the event rewriting, into the site's page, finding the note's tags on
// the way; the writing of the page is a step of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notejdr/embed_finder.hpp"
#include "notejdr/note.hpp"
#include "parse/tag_matcher.hpp"
#include "site/attachment_names.hpp"
#include "site/note_index.hpp"
#include "site/site_pages.hpp"
#include "types/error.hpp"

namespace skelda {

// The page's file name: the last component of `note_path` with its extension replaced by
// "html" (appended when there is none; a leading dot does not start an extension). Raw
// bytes, like the path. REQUIRES: the path ends in a file name; the program stops otherwise.
std::string page_file_name(std::string_view note_path);

// The note's title: its file name with every ".md" removed, wherever it stands.
std::string page_title(const Note& note);

// What every page of one build reads and none changes: the tag pattern of the notes' style,
// compiled once, and the pages that wiki links can reach (with the output directory). Made
// once per build.
struct BuildContext {
    TagPattern tag_pattern;  // of the notes' style
    SitePages pages;
    // The notes that the notes of the obsidian style may embed; none: a note embed gives
    // nothing. Must outlive the renderings.
    const EmbedFinder* embed_finder = nullptr;
    // In the obsidian style, the names of the published notes, which links resolve against
    // (none: links find pages by their targets' names alone, as in the site's own style).
    const NoteIndex* note_index = nullptr;
    // In the obsidian style, the attachments copied next to the pages (none: the names
    // written lead to them as written).
    const AttachmentNames* attachments = nullptr;

    // How the notes are written: the tag pattern's style.
    NotesStyle style() const { return tag_pattern.style(); }
};

// A note's rendering: its page, or none for a game master's note, whose rendering stops at
// the text that holds its "#MJ" tag; its tags in document order (for a game master's note,
// those up to that text's); and the lines the rewriting printed, in order.
struct RenderedNote {
    std::optional<std::string> page;
    std::vector<std::string> tags;
    std::string console;
    // In the obsidian style, the attachments the page shows or links (see linked_attachments).
    std::vector<std::string> attachments;
};

// Renders `note` (its path, content and file name; its `tags` are not read) into its page.
// Writes nothing and changes nothing that another rendering reads, so that notes may be
// rendered in any order, on several threads.
RenderedNote render_note(const BuildContext& context, const Note& note);

// Writes `page` to `output_dir` under page_file_name of `note_path`, replacing an earlier
// page whole: the text goes to a temporary file that is renamed over the page, so a failed
// write never leaves a truncated page behind. Returns the operating system's error.
Result<void> write_page(std::string_view output_dir, std::string_view note_path,
                        std::string_view page);

// The same under the page file name `page_name`, which holds no "/".
Result<void> write_named_page(std::string_view output_dir, std::string_view page_name,
                              std::string_view page);

}  // namespace skelda
