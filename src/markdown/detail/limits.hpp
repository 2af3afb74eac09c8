// Size limits that more than one part of the engine applies. Each bounds the work of a scan
// or a lookup; text beyond a limit is simply not the construct it started like.
#pragma once

#include <cstddef>

namespace skelda {

// A link label holds at most this many bytes between its brackets: longer ones are not
// labels, which also bounds the work of every label lookup.
inline constexpr std::size_t MAX_LINK_LABEL_LENGTH = 999;

// A footnote label holds 1 to this many bytes, as a link label does, whether it is written
// in a reference, in a definition on one line or in a definition split over two lines.
inline constexpr std::size_t MAX_FOOTNOTE_LABEL_LENGTH = MAX_LINK_LABEL_LENGTH;

// No HTML5 entity name is longer (the entity table checks it when it is compiled): the scan
// for a named reference's ";" stops there, and longer names are rejected without a search.
inline constexpr std::size_t MAX_ENTITY_NAME_LENGTH = 31;

}  // namespace skelda
