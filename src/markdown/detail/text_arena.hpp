// Stable storage for the few texts the engine has to build (escapes, entities, smart
// punctuation, tabs expanded to spaces): views into it stay valid until clear().
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace skelda {

class TextArena {
  public:
    // Copies `text` into the arena and returns a view of the copy.
    std::string_view store(std::string_view text);
    // Forgets every stored text; earlier views dangle afterwards.
    void clear();

  private:
    // Chunks grow so that a document with many small texts needs few allocations;
    // a text larger than a chunk gets a chunk of its own.
    static constexpr std::size_t CHUNK_SIZE = 16 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::size_t> chunk_sizes_;
    char* cursor_ = nullptr;
    std::size_t room_ = 0;
};

}  // namespace skelda
