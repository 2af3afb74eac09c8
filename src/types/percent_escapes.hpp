// Percent escapes ("%20") of the addresses that notes and pages write.
#pragma once

#include <string>
#include <string_view>

namespace skelda {

// `text` with its percent escapes "%XX" decoded; a "%" not followed by two hexadecimal
// digits stays.
std::string percent_decoded(std::string_view text);

}  // namespace skelda
