// Tags written in the running text of a note kept in Obsidian stay where they are, as links
// to their section of the tag index, coloured like the tags of the page's header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "parse/tag_matcher.hpp"

namespace skelda {

// The link of `tag` inside a text: the header's tag link without its id (the header's link
// already holds it, and an id names one element of a page) and without the line break.
std::string inline_tag_link(std::string_view tag);

// `text` as HTML, escaped, with every tag the matcher finds in it written as its
// inline_tag_link.
std::string text_with_tag_links(std::string_view text, const TagMatcher& tag_matcher);

// The same for the tags the matcher found in `text` (TagMatcher::find_all).
std::string text_with_tag_links(std::string_view text, const std::vector<std::string_view>& tags);

}  // namespace skelda
