#include "support/temp_dir.hpp"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace skelda::testing {

namespace fs = std::filesystem;

namespace {

// Gives the owner every permission on each folder of the tree that it can reach, so that a
// folder a test made unreadable or unwritable can be emptied.
void open_up_folders(const fs::path& root) {
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(
             root, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        if (ignored)
            break;
    }
}

}  // namespace

TempDir::TempDir(std::string_view label) {
    std::string pattern =
        (fs::temp_directory_path() / ("skelda-" + std::string(label) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
    if (!error)
        return;
    open_up_folders(path_);
    fs::remove_all(path_, error);
}

}  // namespace skelda::testing
