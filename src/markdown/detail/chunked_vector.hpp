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
        if (size_ == chunks_.size() * CHUNK)
            chunks_.push_back(std::make_unique<T[]>(CHUNK));
        (*this)[size_++] = value;
    }
    void pop_back() { --size_; }
    // Keeps the first `count` elements; `count` must not exceed size().
    void shrink_to(std::size_t count) { size_ = count; }
    // Forgets every element; the chunks stay for the next ones.
    void clear() { size_ = 0; }

  private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace skelda
