// The pages that a build has written into its output directory so far, so that a wiki link
// to one of them is known to find its page without asking the file system again.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace skelda {

// Page file names (the last component only, raw bytes), as the build records them once
// each page is on disk. The build is the only writer of its output directory while it
// runs, so a page it wrote is still there when a later page links to it; pages it has not
// written (left by an earlier build, or not there at all) are looked for in the directory.
class WrittenPages {
  public:
    void add(std::string_view page_name);
    bool contains(std::string_view page_name) const;
    std::size_t size() const { return names_.size(); }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> names_;
};

}  // namespace skelda
