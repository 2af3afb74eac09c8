#include "site/site_pages.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "types/path.hpp"

namespace skelda {
namespace {

// Whether the file at `path` opens for reading. Non-blocking, so that a FIFO in the output
// directory cannot stall the build.
bool opens_for_reading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Pages lie directly in the output directory, so a name with a "/" names none, and refusing
// it also keeps "../" from probing files elsewhere; a NUL byte would cut the path short, so
// it names none either, and the empty name would be the directory itself.
bool names_no_page(std::string_view name) {
    return name.empty() || name.find('/') != std::string_view::npos ||
           name.find('\0') != std::string_view::npos;
}

}  // namespace

SitePages::SitePages(std::string output_dir, std::optional<std::vector<std::string>> listed,
                     const std::vector<std::string>& written)
    : output_dir_(std::move(output_dir)), written_(written.begin(), written.end()) {
    if (listed)
        listed_.emplace(std::make_move_iterator(listed->begin()),
                        std::make_move_iterator(listed->end()));
}

bool SitePages::has(std::string_view page_name) const {
    if (names_no_page(page_name))
        return false;
    if (written_.contains(page_name))
        return true;
    if (listed_ && !listed_->contains(page_name))
        return false;
    return opens_for_reading(path_in_dir(output_dir_, page_name));
}

}  // namespace skelda
