// The syntax of notes kept in Obsidian, byte for byte as the writer gives it: callouts,
// comments, highlights, block ids and admonition blocks under OBSIDIAN_OPTIONS, and the
// same texts unchanged by them under the site's default dialect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/html_writer.hpp"
#include "markdown/parser.hpp"
#include "support/markdown_html.hpp"

namespace skelda {
namespace {

using testing::html_mismatches;
using testing::html_of;
using testing::HtmlCase;

void expect_obsidian_html(const std::vector<HtmlCase>& cases) {
    EXPECT_EQ(html_mismatches(cases, OBSIDIAN_OPTIONS), "");
}

TEST(ObsidianSyntax, Callouts) {
    expect_obsidian_html({
        {"> [!info] Le port\n> Brumeux.\n",
         "<div class=\"callout\" data-callout=\"info\">\n"
         "<div class=\"callout-title\">Le port</div>\n"
         "<div class=\"callout-content\">\n<p>Brumeux.</p>\n</div>\n</div>\n"},
        // Without a title: the type with a capital; the type is lower-cased.
        {"> [!DANGER]\n> Piège.\n",
         "<div class=\"callout\" data-callout=\"danger\">\n"
         "<div class=\"callout-title\">Danger</div>\n"
         "<div class=\"callout-content\">\n<p>Piège.</p>\n</div>\n</div>\n"},
        // The "|meta" part is left out; "-" folds closed, "+" open; the title is Markdown.
        {"> [!infobox|no-t right]- *Grok*\n> Orc.\n",
         "<details class=\"callout\" data-callout=\"infobox\">\n"
         "<summary class=\"callout-title\"><em>Grok</em></summary>\n"
         "<div class=\"callout-content\">\n<p>Orc.</p>\n</div>\n</details>\n"},
        {">[!faq]+\n> Oui.\n",
         "<details class=\"callout\" data-callout=\"faq\" open>\n"
         "<summary class=\"callout-title\">Faq</summary>\n"
         "<div class=\"callout-content\">\n<p>Oui.</p>\n</div>\n</details>\n"},
        // Nested, and empty.
        {"> [!note] A\n> > [!tip] B\n> > c\n",
         "<div class=\"callout\" data-callout=\"note\">\n"
         "<div class=\"callout-title\">A</div>\n<div class=\"callout-content\">\n"
         "<div class=\"callout\" data-callout=\"tip\">\n"
         "<div class=\"callout-title\">B</div>\n"
         "<div class=\"callout-content\">\n<p>c</p>\n</div>\n</div>\n</div>\n</div>\n"},
        {"> [!todo]\n",
         "<div class=\"callout\" data-callout=\"todo\">\n"
         "<div class=\"callout-title\">Todo</div>\n"
         "<div class=\"callout-content\">\n</div>\n</div>\n"},
        // A lazy line after the marker line joins the callout.
        {"> [!quote] Dit-il\nparesseux\n",
         "<div class=\"callout\" data-callout=\"quote\">\n"
         "<div class=\"callout-title\">Dit-il</div>\n"
         "<div class=\"callout-content\">\n<p>paresseux</p>\n</div>\n</div>\n"},
        // GFM alerts keep their form; what is not a marker stays a quote.
        {"> [!NOTE]\n> Alerte.\n",
         "<blockquote class=\"markdown-alert-note\">\n<p>Alerte.</p>\n</blockquote>\n"},
        {"> [!] rien\n", "<blockquote>\n<p>[!] rien</p>\n</blockquote>\n"},
        {"> [!note rien\n", "<blockquote>\n<p>[!note rien</p>\n</blockquote>\n"},
        {"> texte [!note]\n", "<blockquote>\n<p>texte [!note]</p>\n</blockquote>\n"},
        // A few more blanks before the marker, as before a paragraph; four make code.
        {">   [!tip] Large\n> x\n",
         "<div class=\"callout\" data-callout=\"tip\">\n"
         "<div class=\"callout-title\">Large</div>\n"
         "<div class=\"callout-content\">\n<p>x</p>\n</div>\n</div>\n"},
        {">     [!tip] Code\n",
         "<blockquote>\n<pre><code>[!tip] Code\n</code></pre>\n</blockquote>\n"},
    });
}

// Comments go before the block phase reads the text, so one may run over blank lines and hide a
// whole quote. Inside a line just the marked part goes: both blanks around "%%secret%%" stay,
// hence two spaces. A comment with a line to itself takes the line along, so "un" and "deux"
// remain one paragraph. A marker never closed hides the rest of the text.
TEST(ObsidianSyntax, CommentsLeaveNothing) {
    // As the removal runs before the blocks are known, it has to recognise code spans and fences
    // by itself, and also where a quote ends a fence.
    expect_obsidian_html({
        {"Texte %%secret%% suite.\n", "<p>Texte  suite.</p>\n"},
        {"%%secret%%\n", ""},
        {"un\n%% ligne %%\ndeux\n", "<p>un\ndeux</p>\n"},
        {"avant\n\n%%\nbloc #tag [[Lien]]\n\n> cité\n%%\n\naprès\n",
         "<p>avant</p>\n<p>après</p>\n"},
        {"a %%deux\nlignes%% b\n", "<p>a  b</p>\n"},
        {"Jamais %% fermé\n\nrien\n", "<p>Jamais</p>\n"},
        {"> a\n> %% x %%\n> b\n", "<blockquote>\n<p>a\nb</p>\n</blockquote>\n"},
        // Code keeps its "%%".
        {"`%%code%%` et %%x%%\n", "<p><code>%%code%%</code> et</p>\n"},
        {"```\n%% garde %%\n```\n%%x%%\n", "<pre><code>%% garde %%\n</code></pre>\n"},
        {"> ```\n> %%\n> ```\n", "<blockquote>\n<pre><code>%%\n</code></pre>\n</blockquote>\n"},
        // A fence in a quote ends with the quote: the "%%" after it opens a comment.
        {"> ```\n> code\n\n%%x%%fin\n",
         "<blockquote>\n<pre><code>code\n</code></pre>\n</blockquote>\n<p>fin</p>\n"},
        {"100 %\n", "<p>100 %</p>\n"},
    });
}

// The opening "==" must touch the text after it and the closing one the text before it, so "a == b
// == c" and "== a==" stay as typed. A run of three is no marker, while a single "=" inside is
// content. Letters on the outer side do not matter, as "dans==le==mot" shows.
TEST(ObsidianSyntax, Highlight) {
    expect_obsidian_html({
        {"un ==mot== clé\n", "<p>un <mark>mot</mark> clé</p>\n"},
        {"dans==le==mot\n", "<p>dans<mark>le</mark>mot</p>\n"},
        {"==*gras*== et **==x==**\n",
         "<p><mark><em>gras</em></mark> et <strong><mark>x</mark></strong></p>\n"},
        {"a == b == c\n", "<p>a == b == c</p>\n"},
        {"== a==\n", "<p>== a==</p>\n"},
        {"===x===\n", "<p>===x===</p>\n"},
        {"==x= y==\n", "<p><mark>x= y</mark></p>\n"},
        {"`==x==`\n", "<p><code>==x==</code></p>\n"},
        {"Titre\n===\n", "<h1>Titre</h1>\n"},
    });
}

TEST(ObsidianSyntax, BlockIds) {
    expect_obsidian_html({
        {"Un paragraphe. ^para-1\n", "<p id=\"^para-1\">Un paragraphe.</p>\n"},
        {"ligne\n^fin\n", "<p id=\"^fin\">ligne</p>\n"},
        {"- un ^a\n- deux\n", "<ul>\n<li id=\"^a\">un</li>\n<li>deux</li>\n</ul>\n"},
        {"- un ^a\n\n- deux\n",
         "<ul>\n<li id=\"^a\">\n<p>un</p>\n</li>\n<li>\n<p>deux</p>\n</li>\n</ul>\n"},
        // Alone after a block, for that block.
        {"- un\n- deux\n\n^liste\n", "<ul id=\"^liste\">\n<li>un</li>\n<li>deux</li>\n</ul>\n"},
        {"3. a\n\n^l\n", "<ol id=\"^l\" start=\"3\">\n<li>a</li>\n</ol>\n"},
        {"| a |\n|---|\n| 1 |\n\n^t\n",
         "<table id=\"^t\"><thead><tr><th>a</th></tr></thead><tbody>\n"
         "<tr><td>1</td></tr>\n</tbody></table>\n"},
        {"> cité\n\n^q\n", "<blockquote id=\"^q\">\n<p>cité</p>\n</blockquote>\n"},
        {"> [!note] N\n\n^c\n",
         "<div id=\"^c\" class=\"callout\" data-callout=\"note\">\n"
         "<div class=\"callout-title\">N</div>\n<div class=\"callout-content\">\n</div>\n</div>\n"},
        {"```\nx\n```\n^code\n", "<pre id=\"^code\"><code>x\n</code></pre>\n"},
        {"Avant.\n\n^p\n", "<p id=\"^p\">Avant.</p>\n"},
        // Alone with nothing before it, or after a heading: hidden, given to nothing.
        {"^seul\n", ""},
        {"# Titre\n\n^h\n", "<h1>Titre</h1>\n"},
        // At the end of a heading: hidden, and given to nothing (a heading is linked by its
        // text); a heading that is only an id keeps it.
        {"## Les quais ^quais\n", "<h2>Les quais</h2>\n"},
        {"## Les quais ^quais ##\n", "<h2>Les quais</h2>\n"},
        {"Les quais ^quais\n---\n", "<h2>Les quais</h2>\n"},
        {"## ^seul\n", "<h2>^seul</h2>\n"},
        // Not block ids.
        {"x^2 ^ et ^é\n", "<p>x^2 ^ et ^é</p>\n"},
        {"a^b\n", "<p>a^b</p>\n"},
    });
}

TEST(ObsidianSyntax, AnyTaskMarkIsADoneTask) {
    const std::string done = "<input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n";
    expect_obsidian_html({
        {"- [ ] à faire\n- [x] fait\n- [>] reporté\n- [-] annulé\n- [!] urgent\n- [?] doute\n",
         "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\nà faire</li>\n<li>" + done +
             "fait</li>\n<li>" + done + "reporté</li>\n<li>" + done + "annulé</li>\n<li>" + done +
             "urgent</li>\n<li>" + done + "doute</li>\n</ul>\n"},
        // Not task marks: two characters, a link, text right after the bracket.
        {"- [ab] x\n- [[Grom]]\n- [>]x\n",
         "<ul>\n<li>[ab] x</li>\n<li><a href=\"Grom\">Grom</a></li>\n<li>[&gt;]x</li>\n</ul>\n"},
    });
}

// The title, collapse and icon lines at the top of the fence are settings and do not reach the
// content; icon leaves no trace in the HTML. Without a title the type gets a capital, as for
// callouts. A fence of four backticks is not closed by three, which lets one admonition hold
// another.
TEST(ObsidianSyntax, AdmonitionBlocks) {
    expect_obsidian_html({
        {"```ad-warning\ntitle: Le pont\nIl *cède*.\n```\n",
         "<div class=\"callout\" data-callout=\"warning\">\n"
         "<div class=\"callout-title\">Le pont</div>\n"
         "<div class=\"callout-content\">\n<p>Il <em>cède</em>.</p>\n</div>\n</div>\n"},
        {"~~~ad-note\ncollapse: closed\nicon: x\n\n- a\n~~~\n",
         "<details class=\"callout\" data-callout=\"note\">\n"
         "<summary class=\"callout-title\">Note</summary>\n"
         "<div class=\"callout-content\">\n<ul>\n<li>a</li>\n</ul>\n</div>\n</details>\n"},
        {"````ad-tip\n```ad-info\ndedans\n```\n````\n",
         "<div class=\"callout\" data-callout=\"tip\">\n"
         "<div class=\"callout-title\">Tip</div>\n<div class=\"callout-content\">\n"
         "<div class=\"callout\" data-callout=\"info\">\n"
         "<div class=\"callout-title\">Info</div>\n"
         "<div class=\"callout-content\">\n<p>dedans</p>\n</div>\n</div>\n</div>\n</div>\n"},
        {"> ```ad-quote\n> Citation\n> ```\n",
         "<blockquote>\n<div class=\"callout\" data-callout=\"quote\">\n"
         "<div class=\"callout-title\">Quote</div>\n"
         "<div class=\"callout-content\">\n<p>Citation</p>\n</div>\n</div>\n</blockquote>\n"},
        // Not closed, or another language: code blocks as before.
        {"```ad-note\nouvert\n", "<pre><code class=\"language-ad-note\">ouvert\n</code></pre>\n"},
        {"```python\nad-note\n```\n",
         "<pre><code class=\"language-python\">ad-note\n</code></pre>\n"},
    });
}

// Inputs shaped against the passes of this syntax (many comment markers, many backtick runs
// without closers on one line, admonition fences never closed, callouts nested deep, many
// highlight markers): parsed and written whole, the output checked at its ends.
TEST(ObsidianSyntax, AdversarialInputs) {
    auto repeat = [](std::string_view text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out.append(text);
        return out;
    };
    std::string runs;
    // The run lengths 1 to 300 all differ, so no run closes another: 45,150 backticks that make no
    // code span. The comment after them still has to go.
    for (std::size_t length = 1; length <= 300; ++length)
        runs += std::string(length, '`') + "x";
    // markdown is a string of its own, as these texts are built at run time; the other fields view
    // literals. An empty holds_once means no such check.
    struct Shape {
        std::string markdown;
        std::string_view starts;
        std::string_view ends;
        std::string_view holds_once = {};
    };
    // In the fourth shape 1,999 quotes surround one callout at the innermost level, whose title
    // must appear exactly once. In the fifth, 20,000 openers meet a single closer, and the
    // expected end shows the last opener paired with it.
    const Shape shapes[] = {
        {repeat("a %%b%% ", 20000), "<p>a  a", "a</p>\n"},
        {runs + " %%cache%% fin\n", "<p>`x``x", " fin</p>\n"},
        {repeat("```ad-x\n", 5000) + "fin\n", "<pre><code class=\"language-ad-x\">",
         "fin\n</code></pre>\n"},
        {repeat("> ", 2000) + "[!note] T\n", "<blockquote>\n<blockquote>\n", "</blockquote>\n",
         "<div class=\"callout-title\">T</div>\n<div class=\"callout-content\">\n</div>\n</div>\n"},
        {repeat("==a ", 20000) + "b==\n", "<p>==a ==a", "a <mark>a b</mark></p>\n"},
        {repeat("- x ^a\n", 20000), "<ul>\n<li id=\"^a\">x</li>", "</ul>\n"},
    };
    for (const Shape& shape : shapes) {
        const std::string html = html_of(shape.markdown, OBSIDIAN_OPTIONS);
        // tail is never more than the size, so the subtraction below cannot wrap.
        const std::size_t tail = std::min<std::size_t>(html.size(), 200);
        EXPECT_TRUE(html.starts_with(shape.starts)) << html.substr(0, 200);
        EXPECT_TRUE(html.ends_with(shape.ends)) << html.substr(html.size() - tail);
        if (!shape.holds_once.empty()) {
            const std::size_t at = html.find(shape.holds_once);
            EXPECT_NE(at, std::string::npos);
            // When nothing was found, at is npos and at + 1 wraps to 0: the search starts over,
            // finds nothing again, and just the check above fails.
            EXPECT_EQ(html.find(shape.holds_once, at + 1), std::string::npos);
        }
    }
}

TEST(ObsidianSyntax, OffInTheSiteDialect) {
    const HtmlCase cases[] = {
        {"> [!info] Le port\n", "<blockquote>\n<p>[!info] Le port</p>\n</blockquote>\n"},
        {"Texte %%secret%% suite.\n", "<p>Texte %%secret%% suite.</p>\n"},
        {"un ==mot== clé\n", "<p>un ==mot== clé</p>\n"},
        {"Un paragraphe. ^p\n\n^q\n", "<p>Un paragraphe. ^p</p>\n<p>^q</p>\n"},
        {"## Titre ^h\n", "<h2>Titre ^h</h2>\n"},
        {">  [!tip] x\n", "<blockquote>\n<p>[!tip] x</p>\n</blockquote>\n"},
        {"- [>] reporté\n", "<ul>\n<li>[&gt;] reporté</li>\n</ul>\n"},
        {"```ad-note\nx\n```\n", "<pre><code class=\"language-ad-note\">x\n</code></pre>\n"},
    };
    EXPECT_EQ(html_mismatches(cases, MARKDOWN_OPTIONS), "");
}

}  // namespace
}  // namespace skelda
