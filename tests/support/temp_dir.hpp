// A fresh folder for one test, removed with everything in it at the end of its scope.
#pragma once

#include <string>
#include <string_view>

namespace skelda::testing {

class TempDir {
  public:
    // Made below the system's temporary folder as "skelda-<label>-XXXXXX"; throws
    // std::runtime_error when it cannot be made.
    explicit TempDir(std::string_view label = "test");
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Removes the tree, giving back first the permissions a test took from its folders.
    ~TempDir();

    // The folder, without a final "/".
    const std::string& path() const { return path_; }
    // The folder with a final "/", as the program writes its directories.
    std::string dir() const { return path_ + "/"; }

  private:
    std::string path_;
};

}  // namespace skelda::testing
