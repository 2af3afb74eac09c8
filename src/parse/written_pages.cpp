/*
 * Keeps a set of page names, building an owned string only for a name not yet held.
 */
#include "parse/written_pages.hpp"

namespace skelda {

void WrittenPages::add(std::string_view page_name) {
    if (!contains(page_name))
        names_.emplace(page_name);
}

bool WrittenPages::contains(std::string_view page_name) const {
    return names_.find(page_name) != names_.end();
}

}  // namespace skelda
