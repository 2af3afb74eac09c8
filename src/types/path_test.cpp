/*
 * Checks the path functions with tables of inputs and expected results, looped over so that a
 * failure prints the input concerned. The tables lean towards the edges: repeated or trailing
 * slashes, "." and "..", leading and final dots, and empty text.
 */
#include "types/path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

namespace skelda {
namespace {

using Case = std::pair<std::string_view, std::optional<std::string_view>>;

TEST(LastPathComponent, AsTheFileSystemReadsIt) {
    const Case cases[] = {
        {"/notes/PNJ/Grom.md", "Grom.md"},
        {"Grom.md", "Grom.md"},
        {"./Grom.md", "Grom.md"},
        {"/notes//Grom.md/", "Grom.md"},
        {"/notes/Grom.md/.", "Grom.md"},
        {"/notes/.md", ".md"},
        {"/notes/..", std::nullopt},
        {"/", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(last_path_component(path), expected) << path;
}

TEST(Extension, OfTheLastComponentAfterItsLastDot) {
    // "Grom." and "Grom" must differ: the first has an extension that is empty, the second has
    // none, and comparing optionals keeps the two apart.
    const Case cases[] = {
        {"/notes/PNJ/Grom.md", "md"},
        {"/notes/a.b.MD", "MD"},
        {"/notes.d/Grom", std::nullopt},  // a dot of a folder is not the file's
        {"/notes/.md", std::nullopt},     // a hidden file without extension
        {"/notes/Grom.", ""},
        {"/notes/Grom.md/", "md"},
        {"/notes/x.md/..", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(extension(path), expected) << path;
}

TEST(WithHtmlExtension, ReplacesTheExtensionOrAddsOne) {
    // The final dot of "Grom." counts as an empty extension and is replaced, giving one dot and
    // not two. The dot of ".md" starts the name, so ".html" is added after it.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Grom.md", "Grom.html"},       {"a.b.md", "a.b.html"},
        {"Grom", "Grom.html"},          {".md", ".md.html"},
        {"Grom.", "Grom.html"},         {"index.html", "index.html"},
        {"Château.md", "Château.html"},
    };
    for (const auto& [name, page] : cases)
        EXPECT_EQ(with_html_extension(name), page) << name;
}

TEST(PathInDir, OneSlashBetweenFolderAndName) {
    EXPECT_EQ(path_in_dir("/tmp/jdr", "tags.html"), "/tmp/jdr/tags.html");
    EXPECT_EQ(path_in_dir("/tmp/jdr/", "tags.html"), "/tmp/jdr/tags.html");
    EXPECT_EQ(path_in_dir("/", "tags.html"), "/tags.html");
    // An empty folder adds no "/", which would turn a relative name into one at the root.
    EXPECT_EQ(path_in_dir("", "tags.html"), "tags.html");
    EXPECT_EQ(path_in_dir("/tmp//", "a"), "/tmp//a");  // the folder is kept as given
}

}  // namespace
}  // namespace skelda
