// The front matter of a note kept in Obsidian: the YAML block at the very start of the
// note (the parser's metadata block), of which the site reads the tags, the aliases and
// whether the note is to be published.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "parse/tag_matcher.hpp"

namespace skelda {

struct FrontMatter {
    std::vector<std::string> tags;     // "#" first, in the order written
    std::vector<std::string> aliases;  // the note's other names, in the order written
    bool unpublished = false;          // "publish: false" or "draft: true"

    // Whether the note stays off the site: unpublished, or tagged for the game master.
    bool keeps_note_private() const;
};

// Reads the YAML text of a front matter (without its "---" lines). Of every line
// "key: value" at the start of a line, the keys "tags" (or "tag"), "aliases" (or "alias"),
// "publish" and "draft" count; a value is a list "[a, b]", a list of lines "- a" below the
// key, or one value, which for tags may hold several separated by commas or blanks. Values
// may stand between quotes. A tag is written with or without its "#", and one that is no tag
// of `tag_matcher` as a whole ("a b", "#123") is left out. "publish: false" and
// "draft: true" (also written no, off / yes, on, in any case) make the note unpublished.
FrontMatter parse_front_matter(std::string_view yaml, const TagMatcher& tag_matcher);

// The front matter of the note whose text is `markdown` in notes kept in Obsidian: the text
// of the metadata block the parser finds at its very start, read by parse_front_matter, or
// nothing read when there is none. Only a note that starts with "---" is parsed, and mostly
// only up to its front matter's end.
FrontMatter read_front_matter(std::string_view markdown, const TagMatcher& tag_matcher);

}  // namespace skelda
