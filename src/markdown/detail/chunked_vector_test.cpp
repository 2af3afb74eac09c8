#include "markdown/detail/chunked_vector.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace skelda {
namespace {

// Pushes, shrinks and clears a chunked vector of 4-element chunks and a std::vector alike,
// then compares every element: the slot of the next element must follow each shrink,
// whether it lands inside a chunk, on a chunk's edge or before chunks already made.
TEST(ChunkedVector, KeepsItsElementsAcrossShrinksAndChunkEdges) {
    struct Step {
        std::size_t shrink_to;  // then pushes `pushes` elements
        std::size_t pushes;
    };
    const std::vector<Step> steps = {
        {0, 11}, {9, 3}, {8, 1}, {4, 6}, {9, 0}, {3, 9}, {11, 1}, {0, 2}, {1, 0}, {0, 17},
    };
    ChunkedVector<int, 4> chunked;
    std::vector<int> plain;
    int next = 0;
    for (const Step& step : steps) {
        if (step.shrink_to == 0) {
            chunked.clear();
        } else {
            chunked.shrink_to(step.shrink_to);
        }
        plain.resize(step.shrink_to);
        for (std::size_t i = 0; i < step.pushes; ++i, ++next) {
            chunked.push_back(next);
            plain.push_back(next);
        }
        chunked.pop_back();
        plain.pop_back();
        ASSERT_EQ(chunked.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(chunked[i], plain[i])
                << "element " << i << " after shrinking to " << step.shrink_to;
    }
}

}  // namespace
}  // namespace skelda
