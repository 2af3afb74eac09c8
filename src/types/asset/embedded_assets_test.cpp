/*
 * Compares the embedded table with the source assets, checks each font's header, then holds the
 * stylesheet to the rules the site relies on and runs the writer in a temporary directory. The
 * stylesheet tests share a small parser: it flattens nested blocks into a list of rules, which the
 * tests search by exact text. The expected table order runs through everything: index 0 is the
 * stylesheet, 1 to 5 are the fonts, and the failure test counts on which files come before and
 * after the blocked one.
 */
#include "types/asset/embedded_assets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"
#include "types/file.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

// Written out here rather than read from the table, so that moving, renaming or dropping an entry
// there fails a test.
const std::vector<std::string> TABLE_ORDER{"jdr.css",
                                           "AtkinsonHyperlegibleNext-Regular.woff2",
                                           "AtkinsonHyperlegibleNext-Bold.woff2",
                                           "wolfsbane2ii.ttf",
                                           "wolfsbane2iiacad.ttf",
                                           "ACaslonPro-Regular.otf"};

// A failed read is recorded without stopping the test, and an empty text stands in for the
// content, so the remaining files are still compared.
std::string source_asset(const std::string& name) {
    auto content = read_file(std::string(SKELDA_ASSET_DIR) + "/" + name);
    EXPECT_TRUE(content) << name;
    return content ? *content : std::string();
}

TEST(EmbeddedAssets, AreTheFilesOfTheSourceTreeByteForByteInTableOrder) {
    // Fatal, because the loop below uses one index for both arrays.
    ASSERT_EQ(EMBEDDED_ASSETS.size(), TABLE_ORDER.size());
    for (size_t i = 0; i < TABLE_ORDER.size(); ++i) {
        EXPECT_EQ(EMBEDDED_ASSETS[i].file_name, TABLE_ORDER[i]);
        std::string expected = source_asset(TABLE_ORDER[i]);
        // Without this, an asset empty on both sides would pass as equal.
        EXPECT_FALSE(expected.empty());
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name; EXPECT_EQ would
        // print both whole contents, binary fonts included.
        EXPECT_TRUE(EMBEDDED_ASSETS[i].content == expected) << TABLE_ORDER[i];
    }
}

// Reads four bytes from `at`, the most significant first. The caller makes sure that at + 4 is
// within `bytes`, since the indexing is unchecked.
uint32_t big_endian_32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    // For 00 01 00 00 the value goes 0, 1, 0x100, 0x10000. The cast to unsigned char matters where
    // char is signed: a byte of 0x80 or more would otherwise be sign-extended and set all the
    // higher bits.
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST(EmbeddedAssets, EachFontIsAWholeFileOfItsFormat) {
    struct Row {
        size_t index;
        std::string_view magic;
    };
    using namespace std::string_view_literals;
    // The sv suffix takes the length from the literal. Built from a plain char pointer, the magic
    // of rows 3 and 4 would end at its first zero byte and be empty.
    for (Row row : {Row{1, "wOF2"sv}, Row{2, "wOF2"sv}, Row{3, "\x00\x01\x00\x00"sv},
                    Row{4, "\x00\x01\x00\x00"sv}, Row{5, "OTTO"sv}}) {
        std::string_view content = EMBEDDED_ASSETS[row.index].content;
        // Covers the furthest read below, four bytes from offset 8, and stops the test before a
        // short content is indexed.
        ASSERT_GT(content.size(), 12u);
        EXPECT_EQ(content.substr(0, 4), row.magic) << EMBEDDED_ASSETS[row.index].file_name;
        // Only the WOFF2 header has these two fields at bytes 4 and 8; the other formats are
        // checked by their first four bytes alone.
        if (row.magic == "wOF2") {
            // The header's length field is the whole file: not a subset of another file.
            EXPECT_EQ(big_endian_32(content, 8), content.size());
            // TrueType outlines inside (sfnt version 1.0).
            EXPECT_EQ(big_endian_32(content, 4), 0x00010000u);
        }
    }
    // Entry 0 is the one that is not a font. Its very first bytes must be this rule, so a leading
    // comment or blank line in the stylesheet fails here.
    EXPECT_TRUE(EMBEDDED_ASSETS[0].content.starts_with("@font-face {"));
}

// One rule of the stylesheet: its selector with the nesting resolved ("&" replaced by the
// enclosing selector, a nested selector without "&" taken as a descendant) and its own
// declarations, whitespace collapsed.
struct Rule {
    // Enclosing at-rules are part of the text, as in "@media (max-width: 900px) .post".
    std::string selector;
    // In source order, each as "name: value" without its semicolon.
    std::vector<std::string> declarations;
    bool operator==(const Rule&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Rule. A
// failed row then reads "a { color: red; }" instead of a dump of bytes.
void PrintTo(const Rule& rule, std::ostream* out) {
    *out << rule.selector << " {";
    for (const auto& d : rule.declarations)
        *out << " " << d << ";";
    *out << " }";
}

// Turns each run of blanks into one space and drops those at both ends: "\n  margin:\n    0  "
// becomes "margin: 0". It adds no space where the source has none, so "margin:0" stays different
// from "margin: 0".
std::string collapse(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (blank) {
            // An empty result means a leading blank, and a space at the end means the run is
            // already represented; both are skipped.
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// With the parent ".tag", "&:hover" gives ".tag:hover" and "a" gives ".tag a". Selector lists are
// not split: the parent is put once before the whole text, so "h1, h2" under "@media print"
// becomes "@media print h1, h2". Expected selectors have to be written in that form.
std::string resolve(const std::string& parent, const std::string& selector) {
    // At the top level there is nothing to substitute, and joining would put a space in front.
    if (parent.empty())
        return selector;
    if (selector.find('&') == std::string::npos)
        return parent + " " + selector;
    std::string out;
    for (char c : selector)
        out += c == '&' ? parent : std::string(1, c);
    return out;
}

// The rules in the order their blocks open; blocks without declarations of their own (the
// media and keyframes wrappers) are left out.
std::vector<Rule> parse_rules(std::string css) {
    for (size_t open; (open = css.find("/*")) != std::string::npos;)
        css.erase(open, css.find("*/", open) + 2 - open);
    std::vector<Rule> rules;
    // The open blocks, innermost last. An index is kept because a pointer into `rules` would
    // dangle once the vector grows.
    std::vector<std::pair<std::string, size_t>> stack;  // resolved selector, index in rules
    // The text since the last brace or semicolon. Only the character that ends it tells whether it
    // was a selector or a declaration.
    std::string pending;
    // Braces and semicolons count as structure wherever they stand, quoted strings and url()
    // included, so the stylesheet's values must not contain them.
    for (char c : css) {
        if (c == '{') {
            std::string parent = stack.empty() ? "" : stack.back().first;
            std::string selector = resolve(parent, collapse(pending));
            // Added when the block opens, so an outer rule comes before its nested ones even if
            // some of its declarations follow them.
            rules.push_back({selector, {}});
            stack.emplace_back(selector, rules.size() - 1);
            pending.clear();
        } else if (c == ';' || c == '}') {
            // A closing brace ends a declaration too, so the last one of a block needs no
            // semicolon.
            std::string declaration = collapse(pending);
            // The text is empty when "}" follows ";" or another "}". Statements outside any block,
            // such as an @import, belong to no rule and are dropped.
            if (!declaration.empty() && !stack.empty())
                rules[stack.back().second].declarations.push_back(declaration);
            pending.clear();
            // Back to the enclosing block, which may go on with declarations of its own.
            if (c == '}' && !stack.empty())
                stack.pop_back();
        } else {
            pending += c;
        }
    }
    // Must wait until the whole text is read: removing a rule earlier would shift the indexes held
    // in the stack.
    std::erase_if(rules, [](const Rule& rule) { return rule.declarations.empty(); });
    return rules;
}

// Compares exact text, in any order, and ignores extra declarations. An empty `wanted` is always
// satisfied.
bool has_declarations(const Rule& rule, const std::vector<std::string>& wanted) {
    return std::ranges::all_of(wanted, [&](const std::string& declaration) {
        return std::ranges::find(rule.declarations, declaration) != rule.declarations.end();
    });
}

// The rules that make the site's look, in the order they must come (a later rule wins over
// an earlier one of the same weight): each row names a rule by its resolved selector and the
// declarations it must hold. The stylesheet may hold more rules between them, and more
// declarations in them.
TEST(Stylesheet, DeclaresTheFacesPropertiesAndRulesInOrder) {
    // Values are compared as text, not by meaning: ".2rem" and "0.2rem" differ, and so do the two
    // kinds of quotes. Rows that share a selector, such as the "@font-face" ones, are told apart
    // by their declarations.
    const std::vector<Rule> expected{
        {"@font-face",
         {"font-family: 'Atkinson Hyperlegible Next'", "font-style: normal", "font-weight: 400",
          "src: url('AtkinsonHyperlegibleNext-Regular.woff2') format('woff2')"}},
        {"@font-face",
         {"font-family: 'Atkinson Hyperlegible Next'", "font-style: normal", "font-weight: bold",
          "src: url('AtkinsonHyperlegibleNext-Bold.woff2') format('woff2')"}},
        {"@font-face",
         {"font-family: \"Wolf's bane II\"", "font-style: normal",
          "src: url('wolfsbane2ii.ttf') format('truetype')"}},
        {"@font-face",
         {"font-family: \"Wolf's bane II Border\"", "font-style: normal",
          "src: url('wolfsbane2iiacad.ttf') format('truetype')"}},
        {":root",
         {"--font-size-normal: 1rem", "--font-size-toc: 0.75rem", "--font-size-tag: 0.85rem",
          "--font-size-xs: 0.75rem", "--width-content: 42rem", "--width-toc: 20rem",
          "--border-size: 1px", "--border-size-xl: 0.25rem", "--border-radius: 0.25rem"}},
        {":root",
         {"--light0: #eceff4", "--light1: #d8dee9", "--dark0: #2e3440", "--dark1: #434c5e",
          "--red: #80261B", "--text: var(--dark0)", "--text2: var(--dark1)",
          "--background: var(--light0)", "--pagetitle-color: var(--red)", "--border: var(--red)",
          "--link: var(--red)", "--selection-bg: var(--red)", "--selection-color: var(--light0)"}},
        {"*", {"box-sizing: border-box", "line-height: 1.5"}},
        {"body",
         {"font-size: var(--font-size-normal)", "font-family: \"Atkinson Hyperlegible Next\"",
          "background: var(--background)", "color: var(--text)", "margin: 0", "padding: 0",
          "border-top: var(--border-size-xl) solid var(--border)",
          "border-bottom: var(--border-size-xl) solid var(--border)", "display: flex",
          "flex-direction: column", "min-height: 100vh"}},
        {".content", {"flex: 1"}},
        {"::selection", {"background: var(--selection-bg)", "color: var(--selection-color)"}},
        {"h1, h2", {"color: var(--text)", "line-height: normal", "font-weight: normal"}},
        // Underlined: a link's colour alone does not tell it from the text.
        {"a", {"color: var(--link)", "text-decoration: underline"}},
        {"a:hover", {"text-decoration: underline"}},
        {":focus-visible", {"outline: 0.1875rem solid var(--link)"}},
        {".tag",
         {"display: inline-flex", "align-items: center", "padding: 0 0.125rem",
          "margin: 0.125rem 0", "font-size: var(--font-size-tag)", "text-decoration: none",
          "transition: all 0.2s ease-in-out", "border-radius: var(--border-radius)",
          "background-color: hsl(var(--tag-hue), 70%, 94%)", "color: hsl(var(--tag-hue), 60%, 25%)",
          "border: var(--border-size) solid hsl(var(--tag-hue), 40%, 80%)"}},
        {".tag:hover", {"transform: translateY(-0.25rem)"}},
        {".post-toc",
         {"position: sticky", "float: left", "width: var(--width-toc)", "top: 2rem",
          "font-size: var(--font-size-toc)", "margin-left: calc(-1 * (var(--width-toc)))",
          "overflow-y: auto"}},
        {".post-toc ul", {"list-style-type: none"}},
        {"#tagpage", {"margin-top: 0.625rem"}},
        {".container", {"margin: 0 auto", "width: var(--width-content)", "padding: 0 1.25rem"}},
        {"figure", {"display: flex", "flex-direction: column"}},
        {"figure figcaption",
         {"color: var(--text2)", "text-align: center", "margin: 0",
          "font-size: var(--font-size-xs)", "line-height: 1.4", "font-style: italic"}},
        {"figure figcaption p", {"margin: 0"}},
        {"pre", {"max-width: 100%", "overflow-x: auto"}},
        {"table", {"display: block", "max-width: 100%", "overflow-x: auto"}},
        {"blockquote[class^=\"markdown-alert-\"]",
         {"border-left: var(--border-size-xl) solid var(--alert)"}},
        {".markdown-alert-note::before", {"content: \"Remarque\""}},
        {".markdown-alert-tip::before", {"content: \"Astuce\""}},
        {".markdown-alert-important::before", {"content: \"Important\""}},
        {".markdown-alert-warning::before", {"content: \"Avertissement\""}},
        {".markdown-alert-caution::before", {"content: \"Attention\""}},
        {".post", {"padding: 3rem 0"}},
        {".post .post-info",
         {"width: 100%", "height: 100%", "color: var(--text2)", "margin-bottom: 1rem"}},
        {".post .post-info .tags",
         {"float: right", "text-align: right", "font-size: 1.04rem", "max-width: 60%"}},
        {".post .post-title",
         {"font-family: \"Wolf's bane II Border\"", "font-size: clamp(2rem, 1rem + 7vw, 4rem)",
          "letter-spacing: 0.2rem", "color: var(--pagetitle-color)", "margin: 1rem 0",
          "text-align: center"}},
        {".post .post-line",
         {"border-top: 0.4rem solid var(--border)", "margin: 0 auto 2rem", "width: 6rem"}},
        {".post p:has(img)",
         {"width: 100%", "margin: 0 0 1rem", "display: flex", "align-items: flex-start",
          "justify-content: center", "gap: 0.625rem"}},
        {".post a:hover", {"text-decoration: underline"}},
        // A picture keeps the width it asks for: it shrinks, it never grows.
        {".post img",
         {"margin: 0 auto 0.5rem", "height: auto", "flex: 0 1 auto", "max-width: 100%",
          "min-width: 0"}},
        {".post img + em",
         {"color: var(--text2)", "font-size: 0.9rem", "font-style: normal", "text-align: center"}},
        {".post article h1",
         {"font-family: \"Wolf's bane II\"", "font-weight: normal", "letter-spacing: 0.2rem",
          "border-bottom: .2rem solid var(--border)"}},
        {"#preview-popover",
         {"border: var(--border-size) solid var(--border)", "border-radius: var(--border-radius)",
          "padding: 0 1.25rem 1.25rem 1.25rem",
          "width: max(min(32rem, 92vw), calc((98vw - var(--width-content)) / 2))",
          "color: var(--text)", "margin: 0", "top: 1.25rem", "right: 1.25rem", "left: auto",
          "overflow: visible"}},
        {"#preview-popover #popover-title",
         {"font-weight: bold", "font-size: 0.85rem", "text-transform: uppercase",
          "color: var(--text)", "background: var(--background)", "padding: 0.125rem 0.5rem",
          "border-radius: var(--border-radius)", "border: var(--border-size) solid var(--border)",
          "top: -0.9rem", "position: relative", "text-align: center"}},
        {"#preview-popover #popover-content",
         {"font-size: var(--font-size-xs)", "min-height: 0", "overflow: auto"}},
        {"#preview-popover aside", {"display: none"}},
        {"#preview-popover p", {"margin: 0"}},
        {"#preview-popover img", {"display: block", "margin: 0 auto", "max-width: 100%"}},
        {"#preview-popover button", {"display: block", "margin: 1rem auto 0 auto"}},
        {"#preview-popover:popover-open", {"animation: slideIn 0.3s ease-out"}},
        {"@keyframes slideIn from", {"transform: translateX(100%)", "opacity: 0"}},
        {"@keyframes slideIn to", {"transform: translateX(0)", "opacity: 1"}},
        {"@media (max-width: 900px) *", {"overflow-wrap: break-word", "word-wrap: break-word"}},
        {"@media (max-width: 900px) .post", {"padding: 0"}},
        {"@media (max-width: 900px) #preview-popover",
         {"width: min(32rem, 92vw)", "margin: 2rem auto 0 auto"}},
        {"@media (max-width: 1100px) .container",
         {"margin: 1rem auto 0 auto", "width: 100%", "padding: 0 1rem"}},
        {"@media (max-width: 1100px) .post-toc", {"position: static", "float: none"}},
        {"@media print #preview-popover, #preview-popover:popover-open, .post-toc",
         {"display: none"}},
    };
    const std::vector<Rule> rules = parse_rules(std::string(EMBEDDED_ASSETS[0].content));
    // Start of the part not yet matched; it only moves forward, which is what enforces the order.
    auto next = rules.begin();
    for (const Rule& want : expected) {
        // Selector and declarations are tested together, so a rule with the right selector but
        // other contents is passed over. Taking the earliest match leaves the most rules for the
        // rows that follow.
        auto found = std::find_if(next, rules.end(), [&](const Rule& rule) {
            return rule.selector == want.selector && has_declarations(rule, want.declarations);
        });
        // Fatal, since stepping past the end iterator below would be undefined.
        ASSERT_NE(found, rules.end())
            << "no rule, after the previous row's, like " << ::testing::PrintToString(want);
        // Moving past the match keeps one rule from satisfying two rows.
        next = found + 1;
    }
}

// The dark palette gives new values to the light palette's own properties: a name that the
// light palette does not declare would be read by no rule.
TEST(Stylesheet, DarkPaletteOverridesOnlyTheLightPalettesProperties) {
    const std::vector<Rule> rules = parse_rules(std::string(EMBEDDED_ASSETS[0].content));
    // Gathered from every top-level ":root" block; "--red: #80261B" gives "--red". The dark
    // block's resolved selector starts with its media query, so its names are not taken in here.
    std::vector<std::string> light_names;
    for (const Rule& rule : rules)
        if (rule.selector == ":root")
            for (const auto& declaration : rule.declarations)
                light_names.push_back(declaration.substr(0, declaration.find(':')));
    // Must equal the resolved selector to the character: the media query as the stylesheet writes
    // it, a space, then ":root".
    const std::string dark_root = "@media screen and (prefers-color-scheme: dark) :root";
    auto dark = std::ranges::find(rules, dark_root, &Rule::selector);
    // Fatal, because `dark` is dereferenced below.
    ASSERT_NE(dark, rules.end()) << "no dark palette";
    for (const auto& declaration : dark->declarations) {
        std::string name = declaration.substr(0, declaration.find(':'));
        // The block may only set custom properties; an ordinary one such as "color" fails here.
        EXPECT_TRUE(name.starts_with("--")) << declaration;
        EXPECT_NE(std::ranges::find(light_names, name), light_names.end()) << declaration;
    }
    // The light palette has these two the other way round, so this proves that text and background
    // really swap.
    EXPECT_TRUE(has_declarations(*dark, {"--text: var(--light0)", "--background: var(--dark0)"}));
}

TEST(Stylesheet, LoadsFontsOnlyFromItsOwnDirectory) {
    std::string css(EMBEDDED_ASSETS[0].content);
    // local() would take a font installed on the reader's machine in place of the file shipped
    // with the site.
    EXPECT_EQ(css.find("local("), std::string::npos);
    // The raw text is searched, so an address in a CSS comment fails too.
    EXPECT_EQ(css.find("//"), std::string::npos);          // no absolute or remote address
    EXPECT_EQ(css.find("ACaslonPro"), std::string::npos);  // written, but used by no rule
}

// Gives each test its own temporary directory and a known umask, so that file modes can be checked
// exactly.
class WriteAssetsTest : public ::testing::Test {
  protected:
    // The umask belongs to the whole process, so the previous one is kept and put back after each
    // test.
    void SetUp() override { saved_umask_ = ::umask(022); }
    void TearDown() override { ::umask(saved_umask_); }
    // Must stay declared before `dir_`, which is initialised from it.
    testing::TempDir temp_{"assets"};
    // File names are appended directly, so this text has to end in "/".
    const std::string dir_ = temp_.dir();
    mode_t saved_umask_ = 0;
};

TEST_F(WriteAssetsTest, WritesAllSixWholeReplacingEarlierFiles) {
    // A longer earlier file must not leave its tail behind.
    ASSERT_TRUE(write_file(dir_ + "jdr.css", std::string(200000, 'x')));
    ASSERT_TRUE(write_assets(dir_));
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS) {
        std::string path = dir_ + std::string(asset.file_name);
        auto content = read_file(path);
        ASSERT_TRUE(content) << path;
        EXPECT_TRUE(*content == asset.content) << path;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(info.st_mode & 0777, 0644u) << path;  // 0666 less the umask 022
    }
    // Exactly six entries also means that no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 6);
}

TEST_F(WriteAssetsTest, StopsAtTheFirstFileThatCannotBeWritten) {
    // A directory under the fourth file's name blocks that write, with three files before it and
    // two after it.
    fs::create_directory(dir_ + "wolfsbane2ii.ttf");
    auto written = write_assets(dir_);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "Is a directory (os error 21)");
    // The system's error comes back as it is, with no context added around it.
    EXPECT_TRUE(written.error().causes.empty());
    for (const char* before : {"jdr.css", "AtkinsonHyperlegibleNext-Regular.woff2",
                               "AtkinsonHyperlegibleNext-Bold.woff2"})
        EXPECT_TRUE(fs::is_regular_file(dir_ + before)) << before;
    for (const char* after : {"wolfsbane2iiacad.ttf", "ACaslonPro-Regular.otf"})
        EXPECT_FALSE(fs::exists(dir_ + after)) << after;
}

// The directory is expected to exist already: the first file fails with the system's error instead
// of the path being created.
TEST_F(WriteAssetsTest, MissingDirectoryIsTheSystemsError) {
    auto written = write_assets(dir_ + "missing/");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace skelda
