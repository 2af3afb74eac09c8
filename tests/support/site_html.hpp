// Pieces of the site's pages as the tests expect them. Header only.
#pragma once

#include <string>

namespace skelda::testing {

// The link to another page of the site (`href`, its fragment included) that shows its
// preview in the popover, with the text `text` (HTML).
inline std::string popover_link(const std::string& href, const std::string& text) {
    return "<a href=\"" + href + "\" class=\"popover-trigger\" title=\"\">" + text + "</a>";
}

}  // namespace skelda::testing
