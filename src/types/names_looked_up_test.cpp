/*
 * Runs the lookups on real temporary directories and checks them through the name callback, which
 * records each entry it is asked about in a shared list. Tests that read the list clear it before
 * starting the threads, and read it without the lock only after wait() has joined them.
 */
#include "types/names_looked_up.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "support/temp_dir.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

// The entries whose names were asked for, on any thread.
std::mutex asked_mutex;
std::vector<std::string> asked;

// Called on the lookup threads, several at once, so the append needs the lock.
std::string html_name_of(std::string_view entry) {
    const std::lock_guard lock(asked_mutex);
    asked.emplace_back(entry);
    return std::string(entry) + ".html";
}

std::vector<std::string> numbered(std::size_t count) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back("note " + std::to_string(i));
    return entries;
}

TEST(NamesLookedUp, LooksEveryEntryUpOnceWhateverTheThreads) {
    testing::TempDir temp("lookups");
    struct Case {
        std::size_t entries;
        unsigned threads;
        std::size_t looked_up;
    };
    for (const Case& c :
         {Case{0, 3, 0}, Case{2, 8, 2}, Case{100, 3, 100}, Case{5, 1, 5}, Case{5, 0, 0}}) {
        asked.clear();
        NamesLookedUp lookups(temp.dir(), numbered(c.entries), html_name_of, c.threads);
        lookups.wait();
        std::vector<std::string> expected = numbered(c.looked_up);
        // Threads append in no fixed order, and as text "note 10" sorts before "note 2", so both
        // lists are sorted.
        std::sort(asked.begin(), asked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(asked, expected) << c.entries << " entries on " << c.threads << " threads";
    }
}

TEST(NamesLookedUp, ChangesNothingInTheDirectory) {
    testing::TempDir temp("lookups");
    { std::ofstream(temp.dir() + "note 1.html") << "<p>kept</p>"; }
    // Entry 1 gives the name of the file already there; the other three names are free.
    NamesLookedUp lookups(temp.dir(), numbered(4), html_name_of, 2);
    lookups.wait();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"note 1.html"});
    std::ostringstream kept;
    kept << std::ifstream(temp.dir() + "note 1.html").rdbuf();
    EXPECT_EQ(kept.str(), "<p>kept</p>");
}

TEST(NamesLookedUp, AMissingDirectoryIsNoError) {
    testing::TempDir temp("lookups");
    asked.clear();
    // Opening the directory fails before any name is asked for, so the list stays empty.
    NamesLookedUp lookups(temp.dir() + "missing/", numbered(3), html_name_of, 2);
    lookups.wait();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(fs::exists(temp.dir() + "missing"));
}

}  // namespace
}  // namespace skelda
