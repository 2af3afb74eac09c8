// Recognisers for the start and end of blocks, one line at a time. The block phase calls
// them on the rest of a line after the container markers it has consumed; each looks at
// that one line only and never allocates. Unless a function says otherwise, `s` starts at
// the first character that is not a blank and the caller has checked the indentation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "markdown/event.hpp"

namespace skelda {

inline bool is_blank_char(char c) {
    return c == ' ' || c == '\t';
}

// True when `s` holds only spaces and tabs.
bool is_blank_text(std::string_view s);

// `s` without its leading / trailing spaces and tabs.
std::string_view trim_blanks(std::string_view s);
std::string_view trim_trailing_blanks(std::string_view s);

// Three or more `*`, `-` or `_` of one kind, with blanks between them only.
bool is_thematic_break(std::string_view s);
// Where a failed is_thematic_break gave up, so that later starts before it can be skipped
// (the check of `* * * … a` must not rescan the line at each list marker).
std::size_t thematic_break_fail_position(std::string_view s);

struct AtxHeading {
    int level = 0;
    std::string_view content;  // blanks around it removed; closing sequence still there
};
// `# text` up to `###### text`.
bool scan_atx_heading(std::string_view s, AtxHeading& heading);
// The content without an optional closing sequence of `#` and the blanks around it.
std::string_view strip_atx_closing(std::string_view content);

struct FenceOpen {
    char fence_char = '`';
    std::size_t length = 0;
    std::string_view info;  // raw, trimmed
};
bool scan_fence_open(std::string_view s, FenceOpen& fence);
// A closing fence for a block opened with `length` times `fence_char`.
bool is_fence_close(std::string_view s, char fence_char, std::size_t length);

// 1 for `=` and 2 for `-` underlines, 0 otherwise.
int setext_level(std::string_view s);

// The kind (1 to 7) of HTML block that `s` starts, 0 for none. Kind 7 is only looked for
// when `allow_kind7` is set (it cannot interrupt a paragraph).
int html_block_start(std::string_view s, bool allow_kind7);
// Whether a line of an HTML block of kind 1 to 5 holds its end condition.
bool html_block_ends(std::string_view line, int kind);

struct ListMarker {
    bool ordered = false;
    char delimiter = '-';  // the bullet, or `.` / `)` after the number
    std::uint64_t start = 1;
    std::size_t length = 0;  // bytes of the marker
};
// A bullet or an ordered marker (1 to 9 digits) followed by a blank or the end of `s`.
bool scan_list_marker(std::string_view s, ListMarker& marker);

// `[ ]`, `[x]` or `[X]` followed by a blank or the end of `s`: 1 unticked, 2 ticked, 0 none.
int scan_task_marker(std::string_view s);

// As scan_task_marker, and any other printable ASCII character between the brackets
// (`[>]`, `[-]`, `[?]`, `[!]`, as notes kept in Obsidian mark tasks) gives a ticked task.
int scan_any_task_marker(std::string_view s);

// `[!NOTE]` and the other alert tags, any letter case, then blanks only.
AlertKind scan_alert_tag(std::string_view s);

// `[^label]:` at the start of `s`. On success sets the raw label (between `[^` and `]`)
// and the bytes taken up to and including the colon.
bool scan_footnote_definition(std::string_view s, std::string_view& label, std::size_t& taken);

// Table rows. A delimiter row fills `alignments`; a header row must have as many cells.
bool scan_table_delimiter_row(std::string_view s, std::vector<Alignment>& alignments);
// Number of cells a row yields, after the rules for a leading and a trailing pipe.
std::size_t count_table_cells(std::string_view row);
// Whether `row` holds an unescaped pipe.
bool has_unescaped_pipe(std::string_view row);
// Appends the cells of `row` to `cells`, each trimmed of blanks.
void split_table_cells(std::string_view row, std::vector<std::string_view>& cells);

// Heading attributes. The position of the `{` that opens a trailing attribute block of
// `text` (already trimmed of trailing blanks), or npos.
std::size_t find_heading_attributes(std::string_view text);

struct HeadingAttributeSink {
    std::string_view id;
    bool has_id = false;
    std::vector<std::string_view>* classes = nullptr;
    std::vector<HeadingAttribute>* attributes = nullptr;
};
// Reads the tokens between the braces of `block` ("{...}") into `sink`.
void parse_heading_attributes(std::string_view block, HeadingAttributeSink& sink);

}  // namespace skelda
