// Names of the site's pages that links have to know: the campaign's main page is written
// like any note's page, then becomes the site's "index.html"; the tag index is "tags.html".
#pragma once

#include <string_view>

namespace skelda {

inline constexpr std::string_view CAMPAIGN_PAGE_NAME = "Une aventure de Vastmoor.html";
inline constexpr std::string_view INDEX_PAGE_NAME = "index.html";
inline constexpr std::string_view TAGS_PAGE_NAME = "tags.html";

// The address a link uses for the page file `page_name`: the campaign page is reached as
// "index.html", since the build renames it; every other page by its own name.
constexpr std::string_view page_href(std::string_view page_name) {
    return page_name == CAMPAIGN_PAGE_NAME ? INDEX_PAGE_NAME : page_name;
}

}  // namespace skelda
