// What a build knows of the pages in its output directory: the pages it has written so far,
// and what the directory answered when a wiki link asked for a page, so that each page is
// looked for on disk at most once per build.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace skelda {

// Page file names (the last component only, raw bytes) with whether the page is there. The
// build is the only writer of its output directory while it runs and never removes a page
// from it, so an answer stands until the build writes that page: a page it wrote is there
// from then on, and a page it has not written (left by an earlier build, or not there at
// all) is whatever the directory answered the first time, or absent when the directory's
// listing does not hold it.
class KnownPages {
  public:
    // The page is on disk and readable: wiki links to it find it without a look.
    void add_written(std::string_view page_name);
    // The page was written but whether it can be read is not known: the next link to it
    // asks the directory again.
    void forget(std::string_view page_name);
    // What the directory answered for the page, recorded so that it is not asked again.
    void remember(std::string_view page_name, bool exists);
    // The directory's entries when the build starts writing pages: a page that is neither
    // among them nor written since is absent without a look.
    void limit_to(const std::vector<std::string>& listed_names);
    // Whether the page is there, if known.
    std::optional<bool> find(std::string_view page_name) const;

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> pages_;
    std::optional<std::unordered_set<std::string, Hash, std::equal_to<>>> listed_;
};

}  // namespace skelda
