/*
 * Checks normalize_html from both sides: spellings that mean the same must come out equal, and
 * texts that differ in structure or content must stay apart. Neither table is enough alone, since
 * a function that returned one constant would pass the first and one that returned its input would
 * pass the second. The last table compares with literal results, so it also pins the form itself,
 * which comparing two normalized texts cannot do.
 */
#include "html_normalizer.hpp"

#include <gtest/gtest.h>

namespace skelda::conformance {
namespace {

// Pairs that differ only in ways every source is free to choose.
TEST(NormalizeHtml, EquatesEquivalentForms) {
    // Each pair goes through the normalizer on both sides, so neither spelling has to be the
    // canonical one. In the row of character references, 246 and 0xF6 are the same code point,
    // whose UTF-8 bytes are C3 B6.
    const std::pair<std::string_view, std::string_view> same[] = {
        {"<p>&quot;a&quot; &#39;b&#39;</p>\n", "<p>\"a\" 'b'</p>\n"},
        {"<p>&amp; &#x26; &#38; &AMP;</p>", "<p>&amp; &amp; &amp; &amp;</p>"},
        {"<p>a & b</p>", "<p>a &amp; b</p>"},  // a lone "&" is a "&amp;"
        {"<p>&ouml;&#246;&#xF6;</p>", "<p>ö\xc3\xb6ö</p>"},
        {"<p>&notanentity;</p>", "<p>&amp;notanentity;</p>"},
        {"<br>\n<hr>", "<br />\n<hr />"},
        {"<input type=\"checkbox\" disabled=\"\">", "<input disabled type='checkbox' />"},
        {"<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n</table>\n",
         "<table><thead><tr><th>a</th></tr></thead></table>"},
        {"<ul>\n<li>a</li>\n</ul>\n", "<ul><li>a</li></ul>"},
        {"<li><input disabled=\"\" type=\"checkbox\"> foo</li>",
         "<li><input disabled=\"\" type=\"checkbox\"/>\nfoo</li>"},
        {"<a href=\"a%20b?x=1&amp;y\" title=\"&quot;q&quot;\">",
         "<a title='\"q\"' href=\"a b?x=1&y\">"},
        {"<a href=\"%5e%5E\">", "<a href=\"^^\">"},
        {"<A HREF=\"u\">x</A>", "<a href=\"u\">x</a>"},
        {"<p>a  \t b</p>", "<p>a b</p>"},
        {"<p>a<br />\nb</p>", "<p>a<br>b</p>"},
    };
    for (const auto& [left, right] : same) {
        EXPECT_EQ(normalize_html(left), normalize_html(right)) << left << "\n" << right;
    }
}

// Differences the suites exist to catch must survive.
TEST(NormalizeHtml, KeepsRealDifferences) {
    // The last row guards the order of decoding and escaping: the left side decodes to the control
    // character 0x1F, the right side to the visible text "&#x1F;".
    const std::pair<std::string_view, std::string_view> different[] = {
        {"<p>a</p>", "<p>b</p>"},
        {"<p>a b</p>", "<p>ab</p>"},
        {"<p>a</p>", "<div>a</div>"},
        {"<em>a</em>", "<strong>a</strong>"},
        {"<p><em>a</em> b</p>", "<p><em>a</em>b</p>"},  // spacing at inline tags shows
        {"<pre><code>a  b\n</code></pre>", "<pre><code>a b\n</code></pre>"},
        {"<pre><code>a\n</code></pre>", "<pre><code>a\n\n</code></pre>"},
        {"<p>&lt;b&gt;</p>", "<p><b></p>"},
        {"<a href=\"a\">", "<a href=\"b\">"},
        {"<a href=\"a\" title=\"\">", "<a href=\"a\">"},
        {"<td style=\"text-align: left\">", "<td align=\"left\">"},
        {"<!-- a -->", "<!-- b -->"},
        {"<p>&#x1F;</p>", "<p>&amp;#x1F;</p>"},
    };
    for (const auto& [left, right] : different) {
        EXPECT_NE(normalize_html(left), normalize_html(right)) << left << "\n" << right;
    }
}

TEST(NormalizeHtml, WritesOneCanonicalForm) {
    // Here the second member is the exact output and is not normalized itself. A reference to code
    // point 0 gives U+FFFD, the bytes EF BF BD.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<p>a</p>\n<p>b</p>\n", "<p>a</p><p>b</p>"},
        {"<img src=\"a.png\" alt=\"x &amp; y\" />", "<img alt=\"x &amp; y\" src=\"a.png\">"},
        {"<p>\"q\" &lt; &gt;</p>", "<p>\"q\" &lt; &gt;</p>"},
        {"<!-- c -->\n<?pi?><![CDATA[<x>]]><!DOCTYPE html>",
         "<!-- c --> <?pi?><![CDATA[<x>]]><!DOCTYPE html>"},
        {"a < b <3 </ c", "a &lt; b &lt;3 &lt;/ c"},
        {"<a href=\"x\"title=\"y\">", "&lt;a href=\"x\"title=\"y\"&gt;"},  // no blank: no tag
        {"<p>&#0;</p>", "<p>\xef\xbf\xbd</p>"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(normalize_html(input), output) << input;
}

}  // namespace
}  // namespace skelda::conformance
