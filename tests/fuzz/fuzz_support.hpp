// Helpers shared by the fuzz targets and their regression test.
#pragma once

#include <cstdint>
#include <string_view>

#include "markdown/options.hpp"

namespace skelda::fuzz {

// Aborts with `what` when `condition` is false, so that libFuzzer keeps the input.
void fuzz_check(bool condition, const char* what);

// One bit of the byte per group of extensions.
MarkdownOptions fuzz_options(std::uint8_t byte);

bool is_valid_utf8(std::string_view text);

// Whether every element tag the writer emits in `html` is closed in order. Void elements
// (img, br, hr, input) stand alone. Only meaningful for HTML without raw HTML pieces.
bool writer_tags_balance(std::string_view html);

}  // namespace skelda::fuzz
