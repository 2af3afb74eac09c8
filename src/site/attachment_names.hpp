// The attachments a build copied next to the pages, by name: a note kept in Obsidian may
// name one in another case than its file's ("carte.PNG" for "Carte.png"), as Obsidian finds
// it whatever the case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace skelda {

class AttachmentNames {
  public:
    AttachmentNames() = default;  // none: every name stays as written
    // `names`: the file names of the copies (the last component only), in any order.
    explicit AttachmentNames(const std::vector<std::string>& names);

    // The name of the copy that `name` stands for: `name` itself when a copy has it,
    // else the copy whose name differs only by case (or by how an accent is encoded), the
    // first of them by bytes when there are several; nothing when there is none.
    std::optional<std::string_view> find(std::string_view name) const;

  private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_set<std::string, NameHash, std::equal_to<>> names_;
    std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> by_folded_name_;
};

}  // namespace skelda
