// The page of one note: its file name, its title, and build_post, which renders the note's
// Markdown through the event rewriting into the site's page and writes it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "notejdr/note.hpp"
#include "parse/event_rewriter.hpp"
#include "types/error.hpp"

namespace skelda {

// The page's file name: the last component of `note_path` with its extension replaced by
// "html" (appended when there is none; a leading dot does not start an extension). Raw
// bytes, like the path. REQUIRES: the path ends in a file name; the program stops otherwise.
std::string page_file_name(std::string_view note_path);

// The note's title: its file name with every ".md" removed, wherever it stands.
std::string page_title(const Note& note);

// Renders the note's page and writes it to `output_dir` under page_file_name of its path,
// replacing an earlier page whole: the text goes to a temporary file that is renamed over
// the page, so a failed write never leaves a truncated page behind. Wiki links count as
// found when their page already lies in `output_dir`; the rewriting prints its warnings
// and footnote lines on `console`. Returns the operating system's error of the write.
Result<void> build_post(const Note& note, std::string_view output_dir, std::ostream& console);

// As above, with what the pages of one build share: the tag pattern compiled once, and the
// pages written so far (which the caller records; build_post does not add to them).
Result<void> build_post(const Note& note, std::string_view output_dir, std::ostream& console,
                        const RewriteContext& context);

// The two halves of build_post, for a build that needs a note's tags before it prints the
// note's line and writes its page, and gets them without a second parse:
// render_post_collecting_tags renders the page as build_post would and, from the same
// events, sets `note.tags` to what collect_tags gives (the tag links come from those).
// A game master's note (is_mj_only) gives no page: its rendering stops at the text that
// holds its "#MJ" tag, and its tags are those up to that text's. Nothing is written; the
// rewriting's console lines go to `console`. write_post then writes the page as build_post does.
std::optional<std::string> render_post_collecting_tags(Note& note, std::string_view output_dir,
                                                       std::ostream& console,
                                                       const RewriteContext& context);
Result<void> write_post(std::string_view note_path, std::string_view output_dir,
                        std::string_view page);

}  // namespace skelda
