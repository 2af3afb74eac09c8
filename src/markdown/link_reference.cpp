// Placeholder until the inline phase lands.
#include "markdown/link_reference.hpp"

namespace skelda {

void ReferenceMap::add(std::string_view label, LinkReference reference) {
    references_.emplace(normalize_label(label), reference);
}

const LinkReference* ReferenceMap::find(std::string_view label) const {
    auto it = references_.find(normalize_label(label));
    return it == references_.end() ? nullptr : &it->second;
}

std::string normalize_label(std::string_view label) { return std::string(label); }

std::size_t take_reference_definitions(std::span<const std::string_view>, ReferenceMap&,
                                       TextArena&) {
    return 0;
}

}  // namespace skelda
