/*
 * Pins down LabelMap's contract: the first value given for a label stays, labels compare byte for
 * byte, and entries survive the growth of the table.
 */
#include "markdown/label_map.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skelda {
namespace {

TEST(LabelMap, FirstValueStaysAndLabelsAreWholeBytes) {
    LabelMap<int> map;
    EXPECT_EQ(map.find("a"), nullptr);
    EXPECT_EQ(map.insert("a", 1), 1);
    EXPECT_EQ(map.insert("a", 2), 1);
    EXPECT_EQ(map.insert("ab", 3), 3);
    EXPECT_EQ(map.insert("", 4), 4);
    // The length 3 is given by hand: built from the bare literal, the view would end at the NUL
    // and match the label "a".
    EXPECT_EQ(map.insert(std::string_view("a\0b", 3), 5), 5);
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(*map.find("a"), 1);
    EXPECT_EQ(*map.find(""), 4);
    EXPECT_EQ(*map.find(std::string_view("a\0b", 3)), 5);
    EXPECT_EQ(map.find("b"), nullptr);
    EXPECT_EQ(map.find("A"), nullptr);
}

TEST(LabelMap, EveryLabelSurvivesTheTableGrowing) {
    LabelMap<std::size_t> map;
    // Enough for the 16 starting slots to double 14 times, to 262,144.
    constexpr std::size_t COUNT = 100000;
    for (std::size_t i = 0; i < COUNT; ++i)
        ASSERT_EQ(map.insert("label " + std::to_string(i), i), i);
    for (std::size_t i = 0; i < COUNT; ++i) {
        const std::size_t* value = map.find("label " + std::to_string(i));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, i);
        // COUNT differs from each i, so an overwrite would show.
        EXPECT_EQ(map.insert("label " + std::to_string(i), COUNT), i);
    }
    EXPECT_EQ(map.size(), COUNT);
    EXPECT_EQ(map.find("label " + std::to_string(COUNT)), nullptr);
}

}  // namespace
}  // namespace skelda
