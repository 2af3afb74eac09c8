/*
 * Runs a table of byte strings through console_text and compares the exact result, covering plain
 * text, control characters and broken UTF-8.
 */
#include "types/console_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace skelda {
namespace {

TEST(ConsoleText, ControlsAndInvalidBytesBecomeTheReplacementCharacter) {
    const std::string R = "\uFFFD";
    // The explicit length keeps the zero byte in the "nul" row. In the "lone lead" row, 0xC2
    // before a space is replaced alone and the space survives, while 0xC2 0x9B is one control
    // character and gives one replacement.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/notes/PNJ/Grom.md", "/notes/PNJ/Grom.md"},
        {"/notes/Château d'été.md", "/notes/Château d'été.md"},
        {"a\nb", "a\nb"},
        {"\x1b[2Jclear", R + "[2Jclear"},
        {"\x1b]0;titre\x07", R + "]0;titre" + R},
        {"tab\there\rcr", "tab" + R + "here" + R + "cr"},
        {std::string("nul\0", 4), "nul" + R},
        {"del\x7f", "del" + R},
        {"c1\u0080\u009b\u009f", "c1" + R + R + R},
        {"nbsp\u00a0cent\u00a2", "nbsp\u00a0cent\u00a2"},
        {"bad\xff\xfe", "bad" + R + R},
        {"cut\xc3", "cut" + R},
        {"lone lead \xc2 and \xc2\x9b", "lone lead " + R + " and " + R},
        {"already \uFFFD", "already \uFFFD"},
        {"", ""},
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(console_text(bytes), shown) << bytes;
}

}  // namespace
}  // namespace skelda
