#include "types/names_looked_up.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <new>
#include <system_error>
#include <utility>

namespace skelda {

NamesLookedUp::NamesLookedUp(std::string dir, std::vector<std::string> entries, NameOf name_of,
                             unsigned threads)
    : dir_(std::move(dir)), entries_(std::move(entries)), name_of_(name_of) {
    for (unsigned first = 0; first < threads && first < entries_.size(); ++first) {
        try {
            threads_.emplace_back(
                [this, first, threads](std::stop_token stop) { look_up(first, threads, stop); });
        } catch (const std::system_error&) {
            // The names left are looked up when their files are created.
            break;
        }
    }
}

NamesLookedUp::~NamesLookedUp() {
    // All stop before the first is waited for.
    for (std::jthread& thread : threads_)
        thread.request_stop();
}

void NamesLookedUp::wait() {
    for (std::jthread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
}

void NamesLookedUp::look_up(unsigned first, unsigned step, const std::stop_token& stop) const {
    const int dir = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    try {
        for (std::size_t i = first; i < entries_.size() && !stop.stop_requested(); i += step)
            (void)::faccessat(dir, name_of_(entries_[i]).c_str(), F_OK, AT_SYMLINK_NOFOLLOW);
    } catch (const std::bad_alloc&) {
        // No memory for a name: the lookups are only a help, and stop.
    }
    ::close(dir);
}

}  // namespace skelda
