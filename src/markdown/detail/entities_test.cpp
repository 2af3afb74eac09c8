#include "markdown/detail/entities.hpp"

#include <gtest/gtest.h>

namespace skelda {
namespace {

TEST(LookupEntity, FindsNamesAcrossTheTable) {
    struct Case {
        std::string_view name;
        std::string_view text;
    };
    const Case cases[] = {
        {"AElig", "\xc3\x86"},     // first entry
        {"zwnj", "\xe2\x80\x8c"},  // last entry
        {"amp", "&"},
        {"AMP", "&"},  // both cases exist
        {"quot", "\""},
        {"nbsp", "\xc2\xa0"},
        {"ngE", "\xe2\x89\xa7\xcc\xb8"},                      // two code points
        {"bne", "=\xe2\x83\xa5"},                             // ASCII followed by a combining mark
        {"CounterClockwiseContourIntegral", "\xe2\x88\xb3"},  // the longest name
        {"Dcaron", "\xc4\x8e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup_entity(c.name), c.text) << c.name;
}

TEST(LookupEntity, RejectsWhatIsNotAName) {
    const std::string_view misses[] = {
        "",
        "am",
        "ampx",
        "Amp",
        "amp;",
        "&amp",
        "MadeUpEntity",
        "AELIG",
        "CounterClockwiseContourIntegralX",  // one byte longer than any name
        std::string_view("amp\0", 4),
    };
    for (std::string_view name : misses)
        EXPECT_TRUE(lookup_entity(name).empty()) << name;
}

}  // namespace
}  // namespace skelda
