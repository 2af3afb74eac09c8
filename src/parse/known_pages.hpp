// What a build knows of the pages in its output directory: the pages it has written so far,
// and what the directory answered when a wiki link asked for a page, so that each page is
// looked for on disk at most once per build.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/label_map.hpp"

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
    // A wiki link asks for every page it names, so the answers are kept in flat tables: a
    // table of nodes spread over the heap costs a few cache misses per link. A forgotten
    // page keeps its entry, marked unknown.
    enum class State : unsigned char { unknown, present, absent };
    LabelMap<State> pages_;
    std::optional<LabelMap<bool>> listed_;
};

}  // namespace skelda
