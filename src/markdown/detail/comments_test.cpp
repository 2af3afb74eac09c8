/*
 * Feeds remove_comments and admonitions_as_callouts small Markdown texts and compares the whole
 * output, so text lost or kept around a rewritten part shows up as well. Both functions return
 * whether they changed anything and fill `out`, which is why the positive tests check the result
 * before the text and the negative ones look at the result alone.
 */
#include "markdown/detail/comments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/detail/admonitions.hpp"

namespace skelda {
namespace {

struct Case {
    std::string text;
    std::string expected;  // the text without its comments
};

TEST(RemoveComments, TakesOutEveryCommentAndOnlyThem) {
    // In "a %%b%%%%c%% d" the scan resumes right after the first closer, so the next "%%" opens a
    // second comment.
    const std::vector<Case> cases = {
        {"a %%b%% c", "a  c"},
        {"a %%b%%%%c%% d", "a  d"},
        {"%%b%%\nc\n", "c\n"},
        {"%%b%%\r\nc\r\n", "c\r\n"},
        {"a\n  %% b\n\nc %%  \nd", "a\nd"},
        {"> %% b %%\n> c\n", "> c\n"},
        {"a %% jamais fermé\nb\n", "a "},
        {"%% jamais fermé\nb\n", ""},
        {"a %%b\nc%% d %%e%%", "a  d "},
        {"`%%` %%x%% ``a%%`b`` %%y%%", "`%%`  ``a%%`b`` "},
        {"` %%x%%", "` "},  // a backtick run without its closer on the line is text
        {"```\n%%\n```\n%%x%%", "```\n%%\n```\n"},
        {"~~~~ lua\n%%\n~~~\n%%\n~~~~\n%%x%%y", "~~~~ lua\n%%\n~~~\n%%\n~~~~\ny"},
        {"- ```\n  %%\n  ```\n%%x%%", "- ```\n  %%\n  ```\n"},
        {"1. ```\n   %%\n   ```\n* a %%x%%", "1. ```\n   %%\n   ```\n* a "},
        {"-```\n%%x%%", "-```\n"},
        // The fence of a quote ends with the quote.
        {"> ```\n> %%\nx %%y%%", "> ```\n> %%\nx "},
        {"> ```\n> > %%\n> ```\n%%x%%", "> ```\n> > %%\n> ```\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        // Stops at the first false result, since `out` is unspecified then; a wrong text lets the
        // later cases run.
        ASSERT_TRUE(remove_comments(c.text, out)) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(RemoveComments, SaysWhenThereIsNone) {
    // The first three hold no "%%" and return early; the last two hold it as code and go through
    // the whole scan.
    for (std::string_view text : {"", "100 %", "a % b %", "```\n%%\n```\n", "`%%`"}) {
        std::string out = "unchanged";
        EXPECT_FALSE(remove_comments(text, out)) << text;
    }
}

TEST(AdmonitionsAsCallouts, RewritesTheFencedBlocks) {
    // Without a title, or with an empty one, the type with a capital first letter serves: "note"
    // gives "Note".
    const std::vector<Case> cases = {
        {"```ad-note\nx\n```\n", "> [!note] Note\n> x\n"},
        {"```ad-Warning extra\ntitle: *T*\n\nx\n```\nsuite\n", "> [!Warning] *T*\n>\n> x\nsuite\n"},
        {"```ad-tip\ncollapse: open\ncolor: 1, 2, 3\n```\n", "> [!tip]+ Tip\n"},
        {"```ad-tip\ncollapse: true\ntitle:\n```\n", "> [!tip]- Tip\n"},
        {"> ```ad-x\n> a\n>\n>     code\n> ```\n", "> > [!x] X\n> > a\n> >\n> >     code\n"},
        {"- i\n  ```ad-x\n  a\n  ```\n", "- i\n  > [!x] X\n  > a\n"},
        {"- ```ad-x\n  a\n  ```\n", "- > [!x] X\n  > a\n"},
        {"````ad-a\n```ad-b\nb\n```\n````\n", "> [!a] A\n> > [!b] B\n> > b\n"},
        {"```py\n```ad-x\n```\n```ad-y\ny\n```\n", "```py\n```ad-x\n```\n> [!y] Y\n> y\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(admonitions_as_callouts(c.text, out)) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(AdmonitionsAsCallouts, LeavesOtherBlocksAlone) {
    for (std::string_view text :
         {"", "```ad-x\nnot closed\n", "```ad-\n```\n", "ad-note\n", "```python\nad-x\n```\n"}) {
        std::string out;
        EXPECT_FALSE(admonitions_as_callouts(text, out)) << text;
    }
}

TEST(AdmonitionsAsCallouts, NestsOnlyToItsDepthLimit) {
    // Twelve blocks, each inside the one before; those past the limit stay code.
    std::string text;
    // The fences shrink from 15 backticks to 4, so an inner closing fence is too short to end an
    // outer block.
    for (int depth = 12; depth > 0; --depth)
        text += std::string(static_cast<std::size_t>(depth) + 3, '`') + "ad-n\n";
    text += "centre\n";
    for (int depth = 1; depth <= 12; ++depth)
        text += std::string(static_cast<std::size_t>(depth) + 3, '`') + "\n";
    std::string out;
    ASSERT_TRUE(admonitions_as_callouts(text, out));
    // Eight markers before the innermost fence show eight blocks rewritten; the next check rules
    // out a ninth.
    EXPECT_NE(out.find("> > > > > > > > ````ad-n\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("> > > > > > > > > [!n]"), std::string::npos) << out;
}

}  // namespace
}  // namespace skelda
