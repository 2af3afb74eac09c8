// A hint for the large buffers of the engine (the block tree of a long text, the text
// itself in skelda-md): filled once from start to end, they cost one page fault per 4 KiB
// page, which on some machines is a large part of the time spent on a long text.
#pragma once

#include <cstddef>

namespace skelda {

// Asks the system to back the 2 MiB-aligned part of [data, data + bytes) with huge pages,
// so that filling it takes one fault per 2 MiB. Buffers under HUGE_PAGE_MIN_BYTES, and
// systems without the hint, are left alone; the memory stays ordinary memory either way.
void advise_huge_pages(const void* data, std::size_t bytes);

// Below this size a buffer holds at most one aligned huge page, not worth the hint.
inline constexpr std::size_t HUGE_PAGE_MIN_BYTES = std::size_t{4} << 20;

}  // namespace skelda
