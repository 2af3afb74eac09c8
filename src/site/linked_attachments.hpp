// The attachments a page shows or links: what of the vault's pictures and documents the site
// must hold for that page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skelda {

// The file names of the attachments (see is_attachment) that `html` addresses from its own
// folder: the values of its src and href attributes (quoted or not) that lead to a file of
// the site, decoded (character references, then percent escapes: "Carte%20du%20port.png"
// gives "Carte du port.png"), each once, in the order met. Addresses with a scheme
// ("https:"), from the root or another host ("/", "//"), and fragments alone are not the
// site's files.
std::vector<std::string> linked_attachments(std::string_view html);

}  // namespace skelda
