// Placeholder until the generated table lands.
#include "markdown/entities.hpp"

namespace skelda {

std::string_view lookup_entity(std::string_view) { return {}; }

}  // namespace skelda
