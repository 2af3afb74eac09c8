#include "markdown/detail/text_arena.hpp"

#include <cstring>

namespace skelda {

std::string_view TextArena::store(std::string_view text) {
    if (text.empty())
        return {};
    if (text.size() > room_) {
        std::size_t size = text.size() > CHUNK_SIZE ? text.size() : CHUNK_SIZE;
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        chunk_sizes_.push_back(size);
        cursor_ = chunks_.back().get();
        room_ = size;
    }
    char* copy = cursor_;
    std::memcpy(copy, text.data(), text.size());
    cursor_ += text.size();
    room_ -= text.size();
    return {copy, text.size()};
}

void TextArena::clear() {
    // The first chunk is kept for the next texts when it is an ordinary one: an arena
    // emptied for each leaf then allocates nothing for small leaves.
    if (!chunks_.empty() && chunk_sizes_.front() == CHUNK_SIZE) {
        chunks_.resize(1);
        chunk_sizes_.resize(1);
        cursor_ = chunks_.front().get();
        room_ = CHUNK_SIZE;
        return;
    }
    chunks_.clear();
    chunk_sizes_.clear();
    cursor_ = nullptr;
    room_ = 0;
}

}  // namespace skelda
