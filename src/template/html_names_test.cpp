/*
 * Compares, byte for byte, what the four name and address writers produce with the text expected
 * of them. A table pairs each input with its expected outputs, and one loop sends every row
 * through the writers. Bare text has no column there, so a second test covers it with a single
 * string.
 */
#include "template/html_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skelda {
namespace {

struct Case {
    std::string name;
    std::string href;       // append_name_href, double-quoted attribute
    std::string bare_href;  // append_name_href, bare attribute
    std::string text;       // append_name_text, double-quoted attribute or element text
    std::string url;        // append_written_url
};

TEST(HtmlNames, EachCharacterThatMattersAndOnlyThose) {
    // "¢" (C2 A2) and U+00A0 (C2 A0) keep their 0xC2 because the byte after it is above 0x9F,
    // while U+0080 (C2 80) becomes "%C2%80". The row with the zero byte passes a length, since a
    // plain literal would end at that byte.
    const std::vector<Case> cases = {
        {"Le Roi Noir", "Le Roi Noir", "Le%20Roi%20Noir", "Le Roi Noir", "Le Roi Noir"},
        {"Château d'été ¢", "Château d'été ¢", "Château%20d%27été%20¢", "Château d'été ¢",
         "Château d'été ¢"},
        {"a\"b<c>d", "a%22b%3Cc%3Ed", "a%22b%3Cc%3Ed", "a&quot;b&lt;c&gt;d", "a%22b%3Cc%3Ed"},
        {"Port#2?x=50%", "Port%232%3Fx=50%25", "Port%232%3Fx%3D50%25", "Port#2?x=50%",
         "Port#2?x=50%"},
        {"a&b", "a&b", "a&b", "a&amp;b", "a&b"},
        {"`'=", "`'=", "%60%27%3D", "`'=", "`'="},
        {"\x1b[2J\t\n\x7f", "%1B[2J%09%0A%7F", "%1B[2J%09%0A%7F", "\x1b[2J\t\n\x7f",
         "%1B[2J%09%0A%7F"},
        {"c1\u0080\u009b\u009f\u00a0", "c1%C2%80%C2%9B%C2%9F\u00a0", "c1%C2%80%C2%9B%C2%9F\u00a0",
         "c1\u0080\u009b\u009f\u00a0", "c1%C2%80%C2%9B%C2%9F\u00a0"},
        {std::string("nul\0", 4), "nul%00", "nul%00", std::string("nul\0", 4), "nul%00"},
        {"lead at the end \xc2", "lead at the end \xc2", "lead%20at%20the%20end%20\xc2",
         "lead at the end \xc2", "lead at the end \xc2"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "<";  // appended to, never replaced
        append_name_href(out, c.name);
        EXPECT_EQ(out, "<" + c.href);
        out = "<";
        append_name_href(out, c.name, AttributeQuotes::None);
        EXPECT_EQ(out, "<" + c.bare_href);
        out = "<";
        append_name_text(out, c.name);
        EXPECT_EQ(out, "<" + c.text);
        // name_text takes no quotes argument and uses the double-quoted default, so it shares this
        // column.
        EXPECT_EQ(name_text(c.name), c.text);
        out = "<";
        append_written_url(out, c.name);
        EXPECT_EQ(out, "<" + c.url);
    }
}

TEST(HtmlNames, BareTextWritesWhatWouldEndAnUnquotedValueAsReferences) {
    std::string out;
    // Numeric references carry the byte in decimal: the blank, 0x20, becomes "&#32;".
    append_name_text(out, "a b'c=d`e\tf\ng\fh\ri&\"<>", AttributeQuotes::None);
    EXPECT_EQ(out, "a&#32;b&#39;c&#61;d&#96;e&#9;f&#10;g&#12;h&#13;i&amp;&quot;&lt;&gt;");
}

}  // namespace
}  // namespace skelda
