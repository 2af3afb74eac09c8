// A vector that grows by whole chunks of CHUNK elements and never moves its elements:
// growing costs no copy, and the memory held stays within one chunk of what is used.
// The inline phase keeps a leaf's items in it: a vector doubling its buffer would hold
// the old and the new buffer at once, three times what a huge paragraph needs.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace skelda {

template <typename T, std::size_t CHUNK = 1024>
class ChunkedVector {
    static_assert((CHUNK & (CHUNK - 1)) == 0, "CHUNK is a power of two");

  public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t index) { return chunks_[index / CHUNK][index % CHUNK]; }
    const T& operator[](std::size_t index) const { return chunks_[index / CHUNK][index % CHUNK]; }
    T& back() { return (*this)[size_ - 1]; }

    void push_back(const T& value) {
        if (tail_ == tail_end_) [[unlikely]]
            find_room();
        *tail_++ = value;
        ++size_;
    }
    void pop_back() { shrink_to(size_ - 1); }
    // Keeps the first `count` elements; `count` must not exceed size().
    void shrink_to(std::size_t count) {
        size_ = count;
        tail_ = tail_end_ = nullptr;  // found again by the next push_back
    }
    // Forgets every element; the chunks stay for the next ones.
    void clear() { shrink_to(0); }

  private:
    // Points tail_ at the slot of element size_, in a chunk kept or added.
    void find_room() {
        if (size_ / CHUNK == chunks_.size())
            chunks_.push_back(std::make_unique<T[]>(CHUNK));
        T* chunk = chunks_[size_ / CHUNK].get();
        tail_ = chunk + size_ % CHUNK;
        tail_end_ = chunk + CHUNK;
    }

    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
    // Where the next element goes and the end of its chunk; both null when unknown.
    T* tail_ = nullptr;
    T* tail_end_ = nullptr;
};

}  // namespace skelda
