// The extension set of the Markdown engine: one flag per extension.
#pragma once

#include <cstdint>

namespace skelda {

enum Extension : std::uint32_t {
    EXT_TABLES = 1u << 0,
    EXT_FOOTNOTES = 1u << 1,  // the older style: `[^label]` and `[^label]: text`
    EXT_STRIKETHROUGH = 1u << 2,
    EXT_TASKLISTS = 1u << 3,
    EXT_SMART_PUNCTUATION = 1u << 4,
    EXT_HEADING_ATTRIBUTES = 1u << 5,
    EXT_YAML_METADATA = 1u << 6,
    EXT_PLUS_METADATA = 1u << 7,
    EXT_MATH = 1u << 8,
    EXT_ALERTS = 1u << 9,
    EXT_DEFINITION_LISTS = 1u << 10,
    EXT_SUPERSCRIPT = 1u << 11,
    EXT_SUBSCRIPT = 1u << 12,
    EXT_WIKILINKS = 1u << 13,
    // The syntax of notes kept in Obsidian, off in the site's default dialect.
    EXT_CALLOUTS = 1u << 14,     // a block quote whose first line is `[!type] title`
    EXT_COMMENTS = 1u << 15,     // `%%` … `%%`, removed before the text is read
    EXT_HIGHLIGHT = 1u << 16,    // `==text==`
    EXT_BLOCK_IDS = 1u << 17,    // `^id` at the end of a block, or alone after it
    EXT_ADMONITIONS = 1u << 18,  // fenced blocks `ad-type`, read as callouts
    EXT_TASK_MARKS = 1u << 19,   // with tasklists: `[>]`, `[-]`, `[?]` … are done tasks too
};

// A set of extensions; plain CommonMark is the empty set.
struct MarkdownOptions {
    std::uint32_t flags = 0;

    constexpr bool has(Extension e) const { return (flags & e) != 0; }
    constexpr MarkdownOptions with(Extension e) const { return {flags | e}; }
    friend constexpr bool operator==(MarkdownOptions, MarkdownOptions) = default;
};

inline constexpr MarkdownOptions COMMONMARK_OPTIONS{0};

// GitHub Flavored Markdown as far as this engine has it.
inline constexpr MarkdownOptions GFM_OPTIONS{EXT_TABLES | EXT_STRIKETHROUGH | EXT_TASKLISTS |
                                             EXT_FOOTNOTES};

// The site's one dialect: every extension on. Every page, caption and tag scan uses it.
inline constexpr MarkdownOptions MARKDOWN_OPTIONS{
    EXT_TABLES | EXT_FOOTNOTES | EXT_STRIKETHROUGH | EXT_TASKLISTS | EXT_SMART_PUNCTUATION |
    EXT_HEADING_ATTRIBUTES | EXT_YAML_METADATA | EXT_PLUS_METADATA | EXT_MATH | EXT_ALERTS |
    EXT_DEFINITION_LISTS | EXT_SUPERSCRIPT | EXT_SUBSCRIPT | EXT_WIKILINKS};

// The site's dialect and the syntax of notes kept in Obsidian: for the notes of the
// obsidian style.
inline constexpr MarkdownOptions OBSIDIAN_OPTIONS{MARKDOWN_OPTIONS.flags | EXT_CALLOUTS |
                                                  EXT_COMMENTS | EXT_HIGHLIGHT | EXT_BLOCK_IDS |
                                                  EXT_ADMONITIONS | EXT_TASK_MARKS};

}  // namespace skelda
