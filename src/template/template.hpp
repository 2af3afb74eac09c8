// The site's HTML around the Markdown writer's output: the page, post, tag, figure and side
// note templates, the fragments built in code (headings, table of contents, tag index), and
// `render`, which turns one `Template` value into its finished HTML text.
//
// Values are inserted as they are: nothing is escaped, trimmed or re-indented; the callers
// hand over names already written for HTML (see html_names.hpp). The one exception is the
// tag index, which writes the notes' page addresses and titles itself. Only the Markdown
// writer escapes note text. Callers: the event rewriter (headings, figures, side notes),
// the post page builder (tags, table of contents, post, page) and the tag index page.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skelda {

// One heading of a note body, for the table of contents: `level` is the element name
// ("h1" to "h6"), `text` the heading's plain text (the same text that gives its id).
struct TocEntry {
    std::string level;
    std::string text;

    friend bool operator==(const TocEntry&, const TocEntry&) = default;
};

// One note listed under a tag on the tag index page.
struct IndexEntry {
    std::string title;  // the note's page title
    std::string path;   // the note file's path, raw bytes; its last component (what follows
                        // the last "/") gives the link target (extension replaced by "html")
    std::string page_name = {};  // when not empty, the link target instead (raw bytes)

    friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

// Tags of the published notes (text with its "#") to their index entries. std::string keys
// compare byte by byte as unsigned values, which is the order of the tag index page.
using TagMap = std::map<std::string, std::vector<IndexEntry>>;

// The kinds of `Template`, in declaration order. Every field is an owned UTF-8 text unless
// noted otherwise.

// The whole HTML document around `content`.
struct Page {
    std::string content;
};

// The post block of one note page (see render_post_page).
struct Post {
    std::string content;  // the note body's HTML
    std::string tags;     // the tag links' HTML
    std::string title;    // the page title
    std::string toc;      // the table of contents' HTML
};

// One heading, with the id derived from its text by heading_id; no line break after it.
struct Heading {
    std::string text;
    std::string tag;  // "h1" to "h6"
};

// The coloured link of one tag to its section of "tags.html"; "#Page" renders as nothing.
struct Tag {
    std::string name;  // the tag as written, "#" included
};

// A picture with a caption; the caption is Markdown, rendered with render_markdown.
struct Figure {
    std::string url;
    std::string title;  // the caption
    std::string alt;
    std::string size;  // the width attribute's value
};

// The table of contents: nested lists of links to the headings' ids.
struct Toc {
    std::vector<TocEntry> entries;
};

// One list item of the tag index: a note's title and its page file name, as names (the
// rendering writes them for HTML).
struct TagIndexEntry {
    std::string text;
    std::string href;
};

// A footnote reference mark followed by the footnote as a side note. Rendering it also
// prints the definition and a line break to the console.
struct Sidenote {
    std::string id;  // the footnote's label
    std::string definition;
};

using Template = std::variant<Page, Heading, Tag, Figure, Toc, TagIndexEntry, Sidenote>;

// The five template texts, byte for byte; each ends with a line break.
extern const std::string_view PAGE_TEMPLATE;
extern const std::string_view POST_TEMPLATE;
extern const std::string_view TAG_TEMPLATE;
extern const std::string_view FIGURE_TEMPLATE;
extern const std::string_view SIDENOTE_TEMPLATE;

// The HTML text of `value`. Reads nothing but its argument; only a Sidenote writes to
// `console`. A Toc entry whose level is not "h" followed by a number from 0 to 255 is an
// internal defect and stops the program with a message.
std::string render(const Template& value, std::ostream& console);

// The tag index page: for each tag, its tag link and the list of its notes, in a Page.
std::string render_tag_index(const TagMap& tags);

// The same page built one note at a time: a note's line on the tag index (the same under
// each of its tags), and the page from each tag's lines, one after the other, the tags in
// the order of their bytes.
std::string tag_index_line(const IndexEntry& entry);
using TagLines = std::map<std::string, std::string>;
std::string render_tag_lines(const TagLines& tag_lines);

// The page of one note: a Page holding the post block (the post template filled with the
// post's values), written in one pass without the post block's own copy.
std::string render_post_page(const Post& post);

// `text` with every blank (0x20) replaced by "-"; nothing else changes.
std::string heading_id(std::string_view text);

// The HTML of `text` read in the site's Markdown dialect, with a fresh writer (footnote
// numbers from 1) and no event rewriting. Used for figure captions.
std::string render_markdown(std::string_view text);

}  // namespace skelda
