// Names of files about to be created in a directory, looked up there ahead of time on
// threads of their own. Creating a file in a large directory looks its name up while holding
// the directory's lock, which every other creation in that directory waits for; a name looked
// up before is already known to the kernel as free, so the creation holds the lock for less.
// The lookups only read: they change nothing, and none of their failures matters.
#pragma once

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace skelda {

class NamesLookedUp {
  public:
    // What a file of the directory is named, from one of the entries given.
    using NameOf = std::string (*)(std::string_view entry);

    // Looks the name `name_of` gives of each of `entries` up in the directory `dir`, on
    // `threads` threads, in the entries' order spread over the threads. With no thread, or
    // none the system can start, nothing.
    NamesLookedUp(std::string dir, std::vector<std::string> entries, NameOf name_of,
                  unsigned threads);
    // Stops the lookups not yet made, and waits for the threads.
    ~NamesLookedUp();
    NamesLookedUp(const NamesLookedUp&) = delete;
    NamesLookedUp& operator=(const NamesLookedUp&) = delete;

    // Waits until every lookup is made.
    void wait();

  private:
    void look_up(unsigned first, unsigned step, const std::stop_token& stop) const;

    std::string dir_;
    std::vector<std::string> entries_;
    NameOf name_of_;
    std::vector<std::jthread> threads_;
};

}  // namespace skelda
