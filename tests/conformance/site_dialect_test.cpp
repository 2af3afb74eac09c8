// The exact HTML of the site's dialect for the cases its pages depend on, byte for byte
// (no normalisation): these forms end up unchanged in the generated pages.
#include <gtest/gtest.h>

#include <string>

#include "markdown/html_writer.hpp"
#include "markdown/parser.hpp"
#include "support/markdown_html.hpp"

namespace skelda {
namespace {

using testing::html_mismatches;
using testing::HtmlCase;

TEST(SiteDialect, WritesTheFixedForms) {
    const HtmlCase cases[] = {
        {"Hello *world*\n", "<p>Hello <em>world</em></p>\n"},
        {"a\n\nb\n", "<p>a</p>\n<p>b</p>\n"},
        {"```lua extra\nx = 1\n```\n", "<pre><code class=\"language-lua\">x = 1\n</code></pre>\n"},
        {"```\nx\n```\n", "<pre><code>x\n</code></pre>\n"},
        {"    x\n", "<pre><code>x\n</code></pre>\n"},
        {"3. a\n4. b\n", "<ol start=\"3\">\n<li>a</li>\n<li>b</li>\n</ol>\n"},
        {"1. a\n", "<ol>\n<li>a</li>\n</ol>\n"},
        {"[x](<Le Château.html> \"x&y\")\n",
         "<p><a href=\"Le%20Ch%C3%A2teau.html\" title=\"x&amp;y\">x</a></p>\n"},
        {"> [!WARNING]\n> Attention\n",
         "<blockquote class=\"markdown-alert-warning\">\n<p>Attention</p>\n</blockquote>\n"},
        {"$a<b$\n", "<p><span class=\"math math-inline\">a&lt;b</span></p>\n"},
        {"$$x^2$$\n", "<p><span class=\"math math-display\">x^2</span></p>\n"},
        {"| a | b | c |\n|:--|---|--:|\n| 1 | 2 | 3 |\n",
         "<table><thead><tr><th style=\"text-align: left\">a</th><th>b</th>"
         "<th style=\"text-align: right\">c</th></tr></thead><tbody>\n"
         "<tr><td style=\"text-align: left\">1</td><td>2</td>"
         "<td style=\"text-align: right\">3</td></tr>\n</tbody></table>\n"},
        {"| a |\n|---|\n", "<table><thead><tr><th>a</th></tr></thead><tbody>\n</tbody></table>\n"},
        {"a[^x] b[^x] c[^y]\n",
         "<p>a<sup class=\"footnote-reference\"><a href=\"#x\">1</a></sup>"
         " b<sup class=\"footnote-reference\"><a href=\"#x\">1</a></sup>"
         " c<sup class=\"footnote-reference\"><a href=\"#y\">2</a></sup></p>\n"},
        {"[^n]: la note\n",
         "<div class=\"footnote-definition\" id=\"n\"><sup class=\"footnote-definition-label\">1"
         "</sup>\n<p>la note</p>\n</div>\n"},
        {"---\ntitle: Grok #pnj\n---\n# Grok\n", "<h1>Grok</h1>\n"},
        {"- [x] fait\n- [ ] à faire\n",
         "<ul>\n<li><input disabled=\"\" type=\"checkbox\" checked=\"\"/>\nfait</li>\n"
         "<li><input disabled=\"\" type=\"checkbox\"/>\nà faire</li>\n</ul>\n"},
        {"# Combat {#boss .rouge niveau=3}\n",
         "<h1 id=\"boss\" class=\"rouge\" niveau=\"3\">Combat</h1>\n"},
        {"[[La Taverne]] et [[Grok|le chef]]\n",
         "<p><a href=\"La%20Taverne\">La Taverne</a> et <a href=\"Grok\">le chef</a></p>\n"},
        {"![[carte.png]]\n", "<p><img src=\"carte.png\" alt=\"carte.png\" /></p>\n"},
        {"L'auberge -- \"Le Sanglier\"...\n", "<p>L’auberge – “Le Sanglier”…</p>\n"},
        {"le 1^er^ et H~2~O, ~~barré~~\n",
         "<p>le 1<sup>er</sup> et H<sub>2</sub>O, <del>barré</del></p>\n"},
        {"Grok\n: chef orc\n", "<dl>\n<dt>Grok</dt>\n<dd>chef orc</dd>\n</dl>\n"},
        {"![a *b*](i.png \"t\")\n", "<p><img src=\"i.png\" alt=\"a b\" title=\"t\" /></p>\n"},
        {"a \"b\" & <c>\n", "<p>a “b” &amp; <c></p>\n"},
        {"<div>\n*x*\n</div>\n\npara\n", "<div>\n*x*\n</div>\n<p>para</p>\n"},
    };
    EXPECT_EQ(html_mismatches(cases), "");
}

// Superscript and subscript open and close inside words (French ordinals, formulas), but a
// pair inside a word holds no whitespace: real text uses lone carets and tildes too.
TEST(SiteDialect, SuperscriptAndSubscriptInsideAWordHoldNoWhitespace) {
    const HtmlCase cases[] = {
        {"le 1^er^ et XIX^e^ siècle\n", "<p>le 1<sup>er</sup> et XIX<sup>e</sup> siècle</p>\n"},
        {"H~2~O\n", "<p>H<sub>2</sub>O</p>\n"},
        {"^Ceci est en exposant^\n", "<p><sup>Ceci est en exposant</sup></p>\n"},
        {"le ~texte en indice~.\n", "<p>le <sub>texte en indice</sub>.</p>\n"},
        // The opener follows a digit, the closer a letter: both carets stay text.
        {"de 1 à 2^16-1. Puis de 0 à 2^32-1.\n", "<p>de 1 à 2^16-1. Puis de 0 à 2^32-1.</p>\n"},
        {"CO~2 et 3~x\n", "<p>CO~2 et 3~x</p>\n"},
        // Only the opener, or only the closer, is inside a word.
        {"x^a b^ c\n", "<p>x^a b^ c</p>\n"},
        {"a ^b c^d\n", "<p>a ^b c^d</p>\n"},
        {"x~a b~\n", "<p>x~a b~</p>\n"},
        // A no-break space and a line end are whitespace too.
        {"2^a\u00A0b^c\n", "<p>2^a\u00A0b^c</p>\n"},
        {"2^a\nb^\n", "<p>2^a\nb^</p>\n"},
        // Long contents, where whitespace is looked for many bytes at a time.
        {"x^abcdefghijklmnopqrstuvwxyz^y\n", "<p>x<sup>abcdefghijklmnopqrstuvwxyz</sup>y</p>\n"},
        {"x^abcdefghijklmnopqrstuvw xyz^y\n", "<p>x^abcdefghijklmnopqrstuvw xyz^y</p>\n"},
        {"x~abcdéfghijklmnopqrstuvw\u2003xyz~y\n", "<p>x~abcdéfghijklmnopqrstuvw\u2003xyz~y</p>\n"},
        {"x~abcdéfghijklmnopqrstuvw\u2013xyz~y\n",
         "<p>x<sub>abcdéfghijklmnopqrstuvw\u2013xyz</sub>y</p>\n"},
        // A refused pair leaves its runs free to pair otherwise.
        {"a^b c^d^\n", "<p>a^b c<sup>d</sup></p>\n"},
        {"^a 2^b c^\n", "<p><sup>a 2^b c</sup></p>\n"},
        {"^a b^c d^.\n", "<p><sup>a b^c d</sup>.</p>\n"},
        {"**2^a b^**\n", "<p><strong>2^a b^</strong></p>\n"},
    };
    EXPECT_EQ(html_mismatches(cases), "");
}

}  // namespace
}  // namespace skelda
