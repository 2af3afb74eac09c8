// The HTML5 named character references.
#pragma once

#include <string_view>

namespace skelda {

// The UTF-8 text that the reference "&" + name + ";" stands for, or an empty view when
// `name` is not an HTML5 entity name. `name` excludes the "&" and the ";".
std::string_view lookup_entity(std::string_view name);

}  // namespace skelda
