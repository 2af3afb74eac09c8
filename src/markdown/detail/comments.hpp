// Comments of notes kept in Obsidian, removed from the text before the block phase reads
// it, so that nothing of them reaches the events: no text, no tag, no link.
#pragma once

#include <string>
#include <string_view>

namespace skelda {

// `%%` opens a comment and the next `%%` closes it, in one line or across lines and blocks;
// a comment that is never closed runs to the end of the text. `%%` inside a fenced code block
// (see source_lines.hpp) or inside a code span of one line is text. A comment that fills its
// lines (nothing but blanks and ">" markers before it, blanks after it) goes with those
// lines; any other goes alone, and the text around it joins.
// Returns false when the text holds no comment, with `out` unspecified; otherwise `out`
// holds the text without its comments.
bool remove_comments(std::string_view text, std::string& out);

}  // namespace skelda
