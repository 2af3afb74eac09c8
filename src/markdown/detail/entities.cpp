/*
 * Looks up a named reference by binary search in a constant table. The table's order and longest
 * name are checked at compile time, so a bad table stops the build.
 */
#include "markdown/detail/entities.hpp"
#include "markdown/detail/limits.hpp"

#include <algorithm>
#include <iterator>

namespace skelda {

namespace {

struct Entity {
    std::string_view name;
    std::string_view text;
};

constexpr Entity ENTITIES[] = {
#include "markdown/detail/entities_table.inc"
};

// The lookup relies on the generator's bytewise order.
constexpr bool is_sorted_by_name() {
    for (std::size_t i = 1; i < std::size(ENTITIES); ++i) {
        // Strict order also rejects a name listed twice.
        if (!(ENTITIES[i - 1].name < ENTITIES[i].name))
            return false;
    }
    return true;
}
static_assert(is_sorted_by_name(), "entities_table.inc must be sorted by name");

constexpr bool names_fit() {
    for (const Entity& entity : ENTITIES) {
        if (entity.name.size() > MAX_ENTITY_NAME_LENGTH)
            return false;
    }
    return true;
}
static_assert(names_fit(), "MAX_ENTITY_NAME_LENGTH must cover every entity name");

}  // namespace

std::string_view lookup_entity(std::string_view name) {
    if (name.empty() || name.size() > MAX_ENTITY_NAME_LENGTH)
        return {};
    const Entity* end = std::end(ENTITIES);
    // Gives the first entry not below `name`, which may be another one: "am" lands on a longer
    // name, hence the comparison after it.
    const Entity* found = std::lower_bound(
        std::begin(ENTITIES), end, name,
        [](const Entity& entity, std::string_view key) { return entity.name < key; });
    if (found == end || found->name != name)
        return {};
    return found->text;
}

}  // namespace skelda
