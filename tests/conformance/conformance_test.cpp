// The published examples: CommonMark, the GFM extensions, pulldown-cmark's extension
// files and cmark's smart punctuation, each in the extension set its source used, and the
// CommonMark and pulldown-cmark examples once more in the site's dialect. One test per
// example, named by number (file and number for pulldown-cmark), so that
// --gtest_filter='CommonMark/*/ex42' reruns one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "html_normalizer.hpp"
#include "json_reader.hpp"
#include "markdown/html_writer.hpp"
#include "markdown/options.hpp"
#include "markdown/parser.hpp"
#include "support/markdown_html.hpp"

namespace skelda::conformance {
namespace {

struct Example {
    std::string source;  // the data file
    std::string file;    // pulldown-cmark: the stem of its example file
    int number = 0;
    std::string section;
    std::string markdown;
    std::string html;
    // Option names as the data spells them. PulldownExample turns them into extensions; the other
    // suites use a fixed set and leave them unread.
    std::vector<std::string> options;
};

// Test names carry the number; this keeps gtest from dumping the bytes of an Example.
void PrintTo(const Example& example, std::ostream* out) {
    *out << example.source << " " << example.file << " " << example.number;
}

// Binary mode keeps the bytes as stored on every platform. A file that cannot be opened gives an
// empty string and no error here, so it is left to the JSON parser to object.
std::string read_data_file(const std::string& name) {
    std::ifstream in(std::string(SKELDA_CONFORMANCE_DATA) + "/" + name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A missing key and an empty string look the same to the caller. The value's string member is
// returned without a look at what kind of value it is.
std::string string_field(const JsonObject& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? std::string() : found->second.string;
}

// The examples of one data file; empty when it cannot be read (ExampleFiles reports that).
std::vector<Example> load_examples(const std::string& name, std::string* error = nullptr) {
    std::string problem;
    const auto objects = parse_json_objects(read_data_file(name), problem);
    // The suite instantiations call this while gtest registers the tests, where there is no
    // running test to fail, so they pass no error pointer and get an empty list. ExampleFiles
    // loads the same files inside a test and shows the problem text.
    if (!objects) {
        if (error != nullptr)
            *error = problem;
        return {};
    }
    std::vector<Example> examples;
    for (const JsonObject& object : *objects) {
        Example example;
        example.source = name;
        const auto number = object.find("example");
        if (number != object.end())
            example.number = static_cast<int>(number->second.number);
        example.section = string_field(object, "section");
        example.markdown = string_field(object, "markdown");
        example.html = string_field(object, "html");
        std::string file = string_field(object, "file");
        // Reduces a path to its stem: "specs/footnotes.txt" becomes "footnotes.txt" and then
        // "footnotes". Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the
        // whole name; without a dot the length npos keeps it too.
        if (!file.empty()) {
            file = file.substr(file.rfind('/') + 1);
            example.file = file.substr(0, file.rfind('.'));
        }
        // A record without options leaves the list empty, and PulldownExample then parses it with
        // default-constructed options.
        const auto options = object.find("options");
        if (options != object.end()) {
            for (const JsonValue& option : options->second.items) {
                example.options.push_back(option.string);
            }
        }
        examples.push_back(std::move(example));
    }
    return examples;
}

// The raw texts show what was really written, the normalised ones where the comparison failed. For
// a GFM example the normalised texts are those before with_dialect_table_forms, so a table form
// listed there can show up as a difference that was not the cause.
std::string describe(const Example& example, const std::string& actual) {
    std::ostringstream text;
    text << example.source << " example " << example.number;
    if (!example.file.empty())
        text << " (" << example.file << ")";
    text << ", section \"" << example.section << "\"\n--- markdown ---\n"
         << example.markdown << "--- expected ---\n"
         << example.html << "--- actual ---\n"
         << actual << "--- expected, normalised ---\n"
         << normalize_html(example.html) << "\n--- actual, normalised ---\n"
         << normalize_html(actual) << "\n";
    return text.str();
}

void expect_example(const Example& example, MarkdownOptions options) {
    const std::string actual = testing::html_of(example.markdown, options);
    EXPECT_EQ(normalize_html(actual), normalize_html(example.html)) << describe(example, actual);
}

std::string example_name(const ::testing::TestParamInfo<Example>& info) {
    const std::string number = std::to_string(info.param.number);
    return info.param.file.empty() ? "ex" + number : info.param.file + "_" + number;
}

// Guards the other suites: a data file that is missing or cut short would otherwise just yield
// fewer tests and no failure. The counts are fixed, so replacing a data file means changing its
// count here, and the skip lists by number need checking at the same time.
TEST(ExampleFiles, LoadWithTheirExampleCounts) {
    const std::pair<const char*, std::size_t> files[] = {
        {"commonmark-0.31.2.json", 652},
        {"gfm-extensions.json", 24},
        {"pulldown-cmark-0.13.4-extensions.json", 362},
        {"smart-punct.json", 16},
    };
    for (const auto& [name, count] : files) {
        std::string error;
        const std::vector<Example> examples = load_examples(name, &error);
        EXPECT_EQ(examples.size(), count) << name << ": " << error;
        for (const Example& example : examples) {
            // A number of 0 or an empty text points to a field that was absent or had another name
            // in the record, since load_examples lets both pass in silence.
            EXPECT_GT(example.number, 0) << name;
            EXPECT_FALSE(example.markdown.empty()) << name << " " << example.number;
        }
    }
}

// CommonMark: every example, no extension, none skipped.
class CommonMarkExample : public ::testing::TestWithParam<Example> {};

TEST_P(CommonMarkExample, Matches) {
    expect_example(GetParam(), COMMONMARK_OPTIONS);
}

INSTANTIATE_TEST_SUITE_P(CommonMark, CommonMarkExample,
                         ::testing::ValuesIn(load_examples("commonmark-0.31.2.json")),
                         example_name);

// The extension sections of GitHub Flavored Markdown, in GitHub's extension set.
// Examples of the two GFM extensions this engine does not have.
const char* gfm_skip_reason(int number) {
    // Both ends belong to the range, so 621 and 631 are skipped while 620 and 632 run. The numbers
    // are those the GFM data file gives its examples.
    if (number >= 621 && number <= 631) {
        return "the autolink extension (bare www., http:// and e-mail addresses) is not part "
               "of this engine";
    }
    if (number == 652)
        return "the tag filter extension is not part of this engine";
    // A null pointer means that the example is to run; the caller uses the pointer itself as the
    // condition.
    return nullptr;
}

// GitHub Flavored Markdown's examples write a column's alignment as an align attribute and
// leave out the body of a table without rows; this writer's forms differ there by design (a style
// attribute, an empty body). Applied to both normalised texts so the structure is still compared.
std::string with_dialect_table_forms(std::string html) {
    // The patterns rely on the form normalize_html writes: one space before an attribute, a
    // lower-case name and double quotes. It also drops the blanks between the two tbody tags, so
    // an empty body spread over two lines matches as well. Calling this on raw HTML would miss
    // those cases.
    const std::pair<std::string_view, std::string_view> forms[] = {
        {" align=\"left\"", " style=\"text-align: left\""},
        {" align=\"center\"", " style=\"text-align: center\""},
        {" align=\"right\"", " style=\"text-align: right\""},
        {"<tbody></tbody>", ""},
    };
    for (const auto& [from, to] : forms) {
        // The search goes on after the replacement, so inserted text is not scanned again. For the
        // empty replacement it goes on at the same offset, where the text behind the removed part
        // now stands.
        for (std::size_t at = html.find(from); at != std::string::npos;
             at = html.find(from, at + to.size())) {
            html.replace(at, from.size(), to);
        }
    }
    return html;
}

class GfmExample : public ::testing::TestWithParam<Example> {};

TEST_P(GfmExample, Matches) {
    const Example& example = GetParam();
    if (const char* reason = gfm_skip_reason(example.number)) {
        GTEST_SKIP() << reason;
    }
    const std::string actual = testing::html_of(example.markdown, GFM_OPTIONS);
    EXPECT_EQ(with_dialect_table_forms(normalize_html(actual)),
              with_dialect_table_forms(normalize_html(example.html)))
        << describe(example, actual);
}

INSTANTIATE_TEST_SUITE_P(Gfm, GfmExample, ::testing::ValuesIn(load_examples("gfm-extensions.json")),
                         example_name);

// pulldown-cmark's extension files, each example in exactly the extensions its options
// name. This engine has one footnote style, the older one, for both option names.
const std::map<std::string_view, Extension> PULLDOWN_OPTIONS = {
    {"tables", EXT_TABLES},
    {"strikethrough", EXT_STRIKETHROUGH},
    {"tasklists", EXT_TASKLISTS},
    {"superscript", EXT_SUPERSCRIPT},
    {"subscript", EXT_SUBSCRIPT},
    {"math", EXT_MATH},
    {"gfm_alerts", EXT_ALERTS},
    {"heading_attributes", EXT_HEADING_ATTRIBUTES},
    {"definition_list", EXT_DEFINITION_LISTS},
    {"old_footnotes", EXT_FOOTNOTES},
    {"footnotes", EXT_FOOTNOTES},
    {"smart_punctuation", EXT_SMART_PUNCTUATION},
    {"yaml_metadata_blocks", EXT_YAML_METADATA},
    {"plus_metadata_blocks", EXT_PLUS_METADATA},
    {"wikilinks", EXT_WIKILINKS},
};

// Examples whose expected output follows a rule this dialect sets otherwise.
const std::map<std::string, const char*> PULLDOWN_SKIPPED = {
    {"footnotes_4", "relies on the newer GitHub-style footnote rules; this engine has the older"},
    {"footnotes_5", "relies on the newer GitHub-style footnote rules; this engine has the older"},
    {"footnotes_7", "relies on the newer GitHub-style footnote rules; this engine has the older"},
    {"footnotes_9", "relies on the newer GitHub-style footnote rules; this engine has the older"},
    {"footnotes_11", "relies on the newer GitHub-style footnote rules; this engine has the older"},
    {"footnotes_19", "relies on the newer GitHub-style footnote rules; this engine has the older"},
    {"footnotes_20", "relies on the newer GitHub-style footnote rules; this engine has the older"},
    {"footnotes_22", "relies on the newer GitHub-style footnote rules; this engine has the older"},
    {"strikethrough_15", "a single tilde strikes through there; here it is subscript or text"},
    {"strikethrough_16", "a single tilde strikes through there; here it is subscript or text"},
    {"gfm_strikethrough_1", "a single tilde strikes through there; here it is subscript or text"},
    {"metadata_blocks_6", "a metadata block after a paragraph; here only at the start of the text"},
    {"super_sub_4", "sub/superscript inside words stays text there; here it works in words"},
};

class PulldownExample : public ::testing::TestWithParam<Example> {};

TEST_P(PulldownExample, Matches) {
    const Example& example = GetParam();
    // The key is put together just as example_name does it, so the last part of a test's name in
    // gtest's output can be copied into the skip table as it stands.
    const auto skipped = PULLDOWN_SKIPPED.find(example.file + "_" + std::to_string(example.number));
    if (skipped != PULLDOWN_SKIPPED.end())
        GTEST_SKIP() << skipped->second;
    // Extensions are added one at a time to default options. The result of with() has to be
    // assigned back, as the loop does, for the next name to build on it.
    MarkdownOptions options;
    for (const std::string& name : example.options) {
        const auto found = PULLDOWN_OPTIONS.find(name);
        // An ASSERT and not an EXPECT: it leaves the test at an unknown name, before the line
        // below would dereference the end iterator.
        ASSERT_NE(found, PULLDOWN_OPTIONS.end()) << "unknown option " << name;
        options = options.with(found->second);
    }
    expect_example(example, options);
}

INSTANTIATE_TEST_SUITE_P(
    Pulldown, PulldownExample,
    ::testing::ValuesIn(load_examples("pulldown-cmark-0.13.4-extensions.json")), example_name);

// The same examples in the site's dialect, every extension on at once: what the pages get.
// Skipped besides the above: examples whose text the extensions their source had off
// change (smart punctuation, wiki links), to be judged by the dialect's rules instead.
const char* const SMART_PUNCTUATION_CHANGES =
    "smart punctuation, off in the source, changes its quotes, dashes or dots here";
// Holds additions alone, since PulldownInSiteDialect looks in PULLDOWN_SKIPPED as well. A key that
// matches no example has no effect and raises no error, so a change of numbering in the data file
// can leave an entry behind unnoticed.
const std::map<std::string, const char*> SITE_PULLDOWN_SKIPPED = {
    {"definition_lists_11", SMART_PUNCTUATION_CHANGES},
    {"footnotes_8", SMART_PUNCTUATION_CHANGES},
    {"footnotes_13", SMART_PUNCTUATION_CHANGES},
    {"math_14", SMART_PUNCTUATION_CHANGES},
    {"math_40", SMART_PUNCTUATION_CHANGES},
    {"math_44", SMART_PUNCTUATION_CHANGES},
    {"math_45", SMART_PUNCTUATION_CHANGES},
    {"old_footnotes_4", SMART_PUNCTUATION_CHANGES},
    {"old_footnotes_6", SMART_PUNCTUATION_CHANGES},
    {"table_21", SMART_PUNCTUATION_CHANGES},
    {"gfm_table_6", SMART_PUNCTUATION_CHANGES},
    {"regression_18", SMART_PUNCTUATION_CHANGES},
    {"regression_23", SMART_PUNCTUATION_CHANGES},
    {"regression_44", SMART_PUNCTUATION_CHANGES},
    {"regression_46", SMART_PUNCTUATION_CHANGES},
    {"regression_83", SMART_PUNCTUATION_CHANGES},
    {"regression_140", SMART_PUNCTUATION_CHANGES},
    {"regression_142", SMART_PUNCTUATION_CHANGES},
    {"regression_146", SMART_PUNCTUATION_CHANGES},
    {"regression_147", SMART_PUNCTUATION_CHANGES},
    {"regression_155", SMART_PUNCTUATION_CHANGES},
    {"regression_156", SMART_PUNCTUATION_CHANGES},
    {"regression_181", SMART_PUNCTUATION_CHANGES},
    {"regression_196", SMART_PUNCTUATION_CHANGES},
    {"strikethrough_8", "single tildes inside a word make a subscript here"},
    {"strikethrough_10", "single tildes inside a word make a subscript here"},
};

class PulldownInSiteDialect : public ::testing::TestWithParam<Example> {};

// The example's own option list plays no part here; MARKDOWN_OPTIONS applies whatever extensions
// the source had on.
TEST_P(PulldownInSiteDialect, Matches) {
    const Example& example = GetParam();
    const std::string key = example.file + "_" + std::to_string(example.number);
    // The two tables need the same map type for this list of pointers to compile. GTEST_SKIP
    // returns from the whole test and not just from the loop, so the first table with the key
    // supplies the reason.
    for (const auto* skips : {&PULLDOWN_SKIPPED, &SITE_PULLDOWN_SKIPPED}) {
        const auto skipped = skips->find(key);
        if (skipped != skips->end()) {
            GTEST_SKIP() << skipped->second;
        }
    }
    expect_example(example, MARKDOWN_OPTIONS);
}

INSTANTIATE_TEST_SUITE_P(
    SiteDialect, PulldownInSiteDialect,
    ::testing::ValuesIn(load_examples("pulldown-cmark-0.13.4-extensions.json")), example_name);

// Gives the reason for skipping a CommonMark example in the site's dialect, or a null pointer when
// it has to match. The numbers belong to the one CommonMark data file loaded below; another
// release of the examples may number them differently.
const char* commonmark_site_skip_reason(int number) {
    static constexpr int SMART[] = {14,  46,  55,  87,  91,  106, 197, 209, 210, 343, 352, 359,
                                    363, 380, 385, 395, 508, 619, 620, 622, 624, 626, 632, 650};
    // A linear search, so the list need not stay sorted; the order just helps the reader.
    if (std::find(std::begin(SMART), std::end(SMART), number) != std::end(SMART)) {
        return SMART_PUNCTUATION_CHANGES;
    }
    if (number == 548 || number == 559 || number == 590) {
        return "a [[...]] in it is a wiki link here";
    }
    if (number == 96)
        return "it starts with a metadata block here";
    return nullptr;
}

class CommonMarkInSiteDialect : public ::testing::TestWithParam<Example> {};

// What is skipped here still runs in CommonMarkExample with COMMONMARK_OPTIONS, so each of these
// examples is compared at least once.
TEST_P(CommonMarkInSiteDialect, Matches) {
    if (const char* reason = commonmark_site_skip_reason(GetParam().number)) {
        GTEST_SKIP() << reason;
    }
    expect_example(GetParam(), MARKDOWN_OPTIONS);
}

INSTANTIATE_TEST_SUITE_P(SiteDialect, CommonMarkInSiteDialect,
                         ::testing::ValuesIn(load_examples("commonmark-0.31.2.json")),
                         example_name);

// cmark's smart punctuation examples, with that extension alone.
class SmartPunctuationExample : public ::testing::TestWithParam<Example> {};

// There is no skip list for this suite: each example loaded from the file has to match.
TEST_P(SmartPunctuationExample, Matches) {
    expect_example(GetParam(), MarkdownOptions{}.with(EXT_SMART_PUNCTUATION));
}

INSTANTIATE_TEST_SUITE_P(SmartPunctuation, SmartPunctuationExample,
                         ::testing::ValuesIn(load_examples("smart-punct.json")), example_name);

}  // namespace
}  // namespace skelda::conformance
