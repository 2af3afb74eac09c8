/*
 * Looks names up in two tables filled from one list: the exact names, then their folded forms.
 */
#include "site/attachment_names.hpp"

#include "site/note_index.hpp"

namespace skelda {

AttachmentNames::AttachmentNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        names_.insert(name);
        auto [entry, added] = by_folded_name_.try_emplace(fold_name(name), name);
        // Keeps the smallest name by bytes in whatever order they come: "plan.png", then
        // "Plan.png", leaves "Plan.png".
        if (!added && name < entry->second)
            entry->second = name;
    }
}

std::optional<std::string_view> AttachmentNames::find(std::string_view name) const {
    if (const auto exact = names_.find(name); exact != names_.end())
        return *exact;
    if (const auto folded = by_folded_name_.find(fold_name(name)); folded != by_folded_name_.end())
        return folded->second;
    return std::nullopt;
}

}  // namespace skelda
