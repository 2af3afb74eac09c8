// The pages of the site that a wiki link of one build can reach: those in the output
// directory when the build starts writing pages, and those the build writes, wherever they
// come in its order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace skelda {

class SitePages {
  public:
    // `output_dir`: the build's output directory. `listed`: its entries when the build
    // starts writing pages, or nothing when it could not be listed. `written`: the page file
    // names this build writes (the last component only, raw bytes).
    SitePages(std::string output_dir, std::optional<std::vector<std::string>> listed,
              const std::vector<std::string>& written);

    // Whether a link to the page file `page_name` finds it: the name holds no "/" and no NUL
    // byte (pages lie directly in the directory), and the build writes it, or it was
    // listed (or, without a listing, lies in the directory) and opens for reading. A page
    // an earlier build left is looked for on every call, so that nothing here changes once
    // made: renderings on several threads may ask at once.
    bool has(std::string_view page_name) const;

    // The output directory, as given.
    const std::string& output_dir() const { return output_dir_; }

  private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

    std::string output_dir_;
    NameSet written_;
    std::optional<NameSet> listed_;
};

}  // namespace skelda
