/*
 * Copies texts into heap chunks that stay put as more are added, so a returned view holds until
 * clear() frees them.
 */
#include "markdown/text_arena.hpp"

#include <cstring>

namespace skelda {

std::string_view TextArena::store(std::string_view text) {
    if (text.empty()) return {};
    // What is left of the previous chunk is given up, since a text must lie in one piece.
    if (text.size() > room_) {
        std::size_t size = text.size() > CHUNK_SIZE ? text.size() : CHUNK_SIZE;
        chunks_.push_back(std::make_unique<char[]>(size));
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
    chunks_.clear();
    cursor_ = nullptr;
    room_ = 0;
}

}  // namespace skelda
