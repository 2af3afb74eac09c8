// The inline phase at the event level: where literal text is cut into Text events, the
// extensions, and the guards against adversarial input.
#include "markdown/detail/inline_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skelda {
namespace {

// One token per event, joined by "|": texts as they are, elements as tags, breaks as "/"
// (soft) and "//" (hard), code as `x`, math as $x$ and $$x$$, inline HTML as {x},
// footnote references as ^[x].
std::string element_tag(Element element) {
    switch (element) {
        case Element::Emphasis:
            return "em";
        case Element::Strong:
            return "strong";
        case Element::Strikethrough:
            return "del";
        case Element::Superscript:
            return "sup";
        case Element::Subscript:
            return "sub";
        case Element::Link:
            return "a";
        case Element::Image:
            return "img";
        default:
            return "?";
    }
}

std::string describe(const std::vector<MdEvent>& events) {
    std::string out;
    for (const MdEvent& event : events) {
        if (!out.empty())
            out += "|";
        switch (event.kind) {
            case EventKind::Text:
                out += event.text;
                break;
            case EventKind::Open:
                out += "<" + element_tag(event.element);
                if (event.element == Element::Link || event.element == Element::Image)
                    out += " " + std::string(event.link().target);
                out += ">";
                break;
            case EventKind::Close:
                out += "</" + element_tag(event.element) + ">";
                break;
            case EventKind::CodeSpan:
                out += "`" + std::string(event.text) + "`";
                break;
            case EventKind::MathInline:
                out += "$" + std::string(event.text) + "$";
                break;
            case EventKind::MathDisplay:
                out += "$$" + std::string(event.text) + "$$";
                break;
            case EventKind::RawInlineHtml:
                out += "{" + std::string(event.text) + "}";
                break;
            case EventKind::FootnoteRef:
                out += "^[" + std::string(event.text) + "]";
                break;
            case EventKind::SoftBreak:
                out += "/";
                break;
            case EventKind::HardBreak:
                out += "//";
                break;
            default:
                out += "?";
                break;
        }
    }
    return out;
}

struct Fixture {
    ReferenceMap references;
    TextArena arena;

    std::vector<MdEvent> parse(const std::vector<std::string_view>& lines, MarkdownOptions options,
                               InlineContext context = {}) {
        InlineParser parser(options, references, arena);
        std::vector<MdEvent> out;
        parser.parse(lines, out, context);
        return out;
    }
    std::string describe_lines(const std::vector<std::string_view>& lines, MarkdownOptions options,
                               InlineContext context = {}) {
        return describe(parse(lines, options, context));
    }
};

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

struct Case {
    const char* input;
    const char* expected;
};

void check_cases(const std::vector<Case>& cases, MarkdownOptions options) {
    for (const Case& c : cases) {
        Fixture f;
        std::string input = c.input;
        EXPECT_EQ(f.describe_lines(split_lines(input), options), c.expected)
            << "input: " << c.input;
    }
}

TEST(InlineTextCuts, OnlyAtTheDialectsCutPoints) {
    check_cases(
        {
            // Line ends; trailing blanks, the hard break's spaces or backslash and the
            // leading blanks of the next line are in no event.
            {"un  \n  deux\\\ntrois \nquatre  ", "un|//|deux|//|trois|/|quatre"},
            // An escaped character starts the next text, which runs on.
            {"Voir \\#pnj ici", "Voir |#pnj ici"},
            {"a \\b c", "a \\b c"},
            // References decode to a text of their own; unknown ones do not cut.
            {"a &amp; b &nope; c &#35;d", "a |&| b &nope; c |#|d"},
            // Brackets that form no link.
            {"[x]", "[|x|]"},
            {"a ![b] c", "a |![|b|]| c"},
            // Unmatched delimiter runs that could open or close: one event per character.
            {"**a", "*|*|a"},
            {"a ** b mot_à_mot", "a ** b mot_à_mot"},
            // Every $, backtick run and < that forms nothing.
            {"3 < 4 et ``a` b", "3 |<| 4 et |``|a|`| b"},
            // Around every inline element.
            {"Le *chef* #pnj", "Le |<em>|chef|</em>| #pnj"},
            {"*fin*{HIDE}", "<em>|fin|</em>|{HIDE}"},
            {"a `b` <i>c</i> <http://x.y>",
             "a |`b`| |{<i>}|c|{</i>}| |<a http://x.y>|http://x.y|</a>"},
            // Nothing else cuts.
            {"# { } | > ! - . .. 12", "# { } | > ! - . .. 12"},
        },
        COMMONMARK_OPTIONS);
}

TEST(InlineTextCuts, SmartPunctuationAndExtensions) {
    check_cases(
        {
            {"Il entre dans l'auberge #lieu et boit", "Il entre dans l|’|auberge #lieu et boit"},
            {"L'orc #boss", "L|’|orc #boss"},
            {"a -- b --- c ---- d", "a |–| b |—| c |––| d"},
            {"fin.... et \\--", "fin|…|. et |--"},
            {"5 $ et 10 $", "5 |$| et 10 |$"},
            {"mc^2 et H~2", "mc|^|2 et H|~|2"},
            {"![^1] et x", "!|^[1]| et x"},
            {"[[Salle 2]] [[a|*b*]]", "<a Salle 2>|Salle 2|</a>| |<a a>|<em>|b|</em>|</a>"},
        },
        MARKDOWN_OPTIONS);
}

TEST(InlineTextCuts, TableCellEscapedPipeStartsTheNextText) {
    Fixture f;
    InlineContext cell;
    cell.table_cell = true;
    EXPECT_EQ(f.describe_lines({"Grok \\| le chef"}, MARKDOWN_OPTIONS, cell), "Grok || le chef");
    // In a code span, \| gives | and \\| gives \|.
    EXPECT_EQ(f.describe_lines({"`a\\|b` `c\\\\|d`"}, MARKDOWN_OPTIONS, cell), "`a|b`| |`c\\|d`");
    EXPECT_EQ(f.describe_lines({"$x\\|y$"}, MARKDOWN_OPTIONS, cell), "$x|y$");
    // Outside a table a backslash-pipe is an ordinary escape.
    EXPECT_EQ(f.describe_lines({"`a\\|b`"}, MARKDOWN_OPTIONS), "`a\\|b`");
}

TEST(InlineTextCuts, HeadingKeepsATrailingTab) {
    Fixture f;
    InlineContext heading;
    heading.heading = true;
    EXPECT_EQ(f.describe_lines({"Titre\t  "}, COMMONMARK_OPTIONS, heading), "Titre\t");
    EXPECT_EQ(f.describe_lines({"Titre\t  "}, COMMONMARK_OPTIONS), "Titre");
}

TEST(InlineTextCuts, TextsPointIntoTheSourceUnlessChanged) {
    Fixture f;
    std::string source = "un *deux*\ntrois &amp;";
    std::vector<std::string_view> lines = split_lines(source);
    std::vector<MdEvent> events = f.parse(lines, COMMONMARK_OPTIONS);
    for (const MdEvent& event : events) {
        if (event.kind != EventKind::Text)
            continue;
        bool in_source = event.text.data() >= source.data() &&
                         event.text.data() + event.text.size() <= source.data() + source.size();
        EXPECT_EQ(in_source, event.text != "&") << event.text;
    }
}

TEST(InlineExtensions, FrenchTextUnderSmartPunctuation) {
    Fixture f;
    EXPECT_EQ(
        f.describe_lines({"« C'est l'heure », dit-il -- \"vraiment\"... 'oui'"}, MARKDOWN_OPTIONS),
        "« C|’|est l|’|heure », dit-il |–| |“|vraiment|”|…| |‘|oui|’");
    // An unmatched closing double quote becomes a left quote.
    EXPECT_EQ(f.describe_lines({"12\" de long"}, MARKDOWN_OPTIONS), "12|“| de long");
    // A quote inside a word can neither open nor close: an apostrophe, or a left double
    // quote, and the pair around it still pairs.
    EXPECT_EQ(f.describe_lines({"x 'l'a' y et dit\"il"}, MARKDOWN_OPTIONS),
              "x |‘|l|’|a|’| y et dit|“|il");
    // Never inside code, math, autolinks or raw HTML.
    EXPECT_EQ(
        f.describe_lines({"`l'a -- b` $l'a$ <a title='x'> <http://a.b/--...>"}, MARKDOWN_OPTIONS),
        "`l'a -- b`| |$l'a$| |{<a title='x'>}| |<a http://a.b/--...>|http://a.b/--...|</a>");
}

TEST(InlineExtensions, Math) {
    check_cases(
        {
            {"5 $ et 10 $", "5 |$| et 10 |$"},
            {"$5 ou $6", "$|5 ou |$|6"},
            {"$5,$6 et $3 et 5$", "$5,$|6 et |$3 et 5$"},
            {"$\\text{tour $n$}$", "$\\text{tour $n$}$"},
            {"$$a$$ \\$ et $a$$b$$", "$$a$$| |$ et |$a$|$b$|$"},
            {"$$$$ et $$ x $$", "$$$$| et |$$ x $$"},
            {"[a $b](c)$", "[|a |$b](c)$"},
            {"$*a*$ *$x$*", "$*a*$| |<em>|$x$|</em>"},
        },
        MARKDOWN_OPTIONS);
}

TEST(InlineExtensions, SuperscriptSubscriptAndStrikethrough) {
    check_cases(
        {
            {"H~2~O et CO~2~", "H|<sub>|2|</sub>|O et CO|<sub>|2|</sub>"},
            {"le 1^er^ et XIX^e^ siècle", "le 1|<sup>|er|</sup>| et XIX|<sup>|e|</sup>| siècle"},
            {"~~barré~~ et mi~~lieu~~x", "<del>|barré|</del>| et mi|<del>|lieu|</del>|x"},
            {"~un ~~deux~", "<sub>|un |~|~|deux|</sub>"},
            {"^^a^^ ^^^b^^^", "<sup>|a|</sup>| |<sup>|<sup>|b|</sup>|</sup>"},
            {"[^] et [^ ]", "[|<sup>|]| et |[|</sup>| |]"},
            {"~~~a~~~", "~|~|~|a|~|~|~"},
        },
        MARKDOWN_OPTIONS);
    // Without subscript a pair of single tildes strikes through.
    check_cases({{"~a~ ~~b~~", "<del>|a|</del>| |<del>|b|</del>"}, {"H~2~O", "H~2~O"}},
                MarkdownOptions{EXT_STRIKETHROUGH});
}

TEST(InlineExtensions, FootnoteReferences) {
    check_cases(
        {
            // No definition is needed.
            {"Vharn[^vharn] ment", "Vharn|^[vharn]| ment"},
            {"[^a  b\nc]", "^[a b c]"},
            {"[^x][]", "^[x]|[|]"},
            {"[^a][^b]", "^[a]|^[b]"},
            {"[^x][ref]", "[|^|x|]|[|ref|]"},
            {"[texte][^1]", "[|texte|]|^[1]"},
            // A reference inside a link's text prevents the link.
            {"[voir [^1]](carte.html)", "[|voir |^[1]|]|(carte.html)"},
            {"[^a\\]b]", "^[a\\]b]"},
        },
        MARKDOWN_OPTIONS);
    check_cases({{"[^x]", "[|^x|]"}}, COMMONMARK_OPTIONS);

    Fixture f;
    f.references.add("baz", {"/baz", {}});
    EXPECT_EQ(f.describe_lines({"[baz][^foo] [^foo][baz] [^foo][]"}, MARKDOWN_OPTIONS),
              "<a /baz>|baz|</a>|^[foo]| |<a /baz>|^|foo|</a>| |^[foo]|[|]");
}

TEST(InlineExtensions, WikiLinks) {
    Fixture f;
    std::vector<MdEvent> events =
        f.parse({"Voir [[Château de l'Ombre/Salle #2|la *salle*]]"}, MARKDOWN_OPTIONS);
    ASSERT_EQ(events.size(), 7u);
    const LinkData& link = events[1].link();
    EXPECT_EQ(link.kind, LinkKind::WikiLinkWithDisplay);
    EXPECT_EQ(link.target, "Château de l'Ombre/Salle #2");
    EXPECT_TRUE(link.title.empty());
    EXPECT_TRUE(link.identifier.empty());
    EXPECT_EQ(events[1].link().kind, LinkKind::WikiLinkWithDisplay);

    check_cases(
        {
            {"[[Forêt noire#Clairière]]", "<a Forêt noire#Clairière>|Forêt noire#Clairière|</a>"},
            {"[[a\\*b &amp; c]]", "<a a\\*b &amp; c>|a\\*b &amp; c|</a>"},
            {"[[Salle [2] ouest]]", "<a Salle [2] ouest>|Salle [2] ouest|</a>"},
            {"[[[Lieu]]]", "[|<a Lieu>|Lieu|</a>|]"},
            {"![[carte.png]]", "<img carte.png>|carte.png|</img>"},
            {"[[]] [[|x]]", "[|[|]|]| |[|[||x|]|]"},
            {"[voir [[Taverne]]](t.html)", "[|voir |<a Taverne>|Taverne|</a>|]|(t.html)"},
            {"[[x|[y](z)]]", "[|[|x||<a z>|y|</a>|]|]"},
            {"[[a|voir [^1]]]", "<a a>|voir |[|^|1|</a>|]"},
            {"[[Taverne|]]", "<a Taverne>|</a>"},
            {"`[[a]]` [[a `b]]`", "`[[a]]`| |[|[|a |`b]]`"},
            // An image formed across the first "|" keeps it: no wiki link around it. One
            // wholly before the "|" is part of the raw target.
            {"[[![|]()]]", "[|[|<img >|||</img>|]|]"},
            {"[[a![*b|c*](d)]]", "[|[|a|<img d>|<em>|b|c|</em>|</img>|]|]"},
            {"[[![x](y)|z]]", "<a ![x](y)>|z|</a>"},
            // Never across lines.
            {"[[a\nb]]", "[|[|a|/|b|]|]"},
        },
        MARKDOWN_OPTIONS);
}

TEST(InlineLinks, ReferenceFormsCarryTheirKindAndLabel) {
    Fixture f;
    f.references.add("Grok", {"/pnj/grok.html", "Le chef"});
    std::vector<MdEvent> events = f.parse({"[le chef][grok] [Grok][] [GROK]"}, COMMONMARK_OPTIONS);
    std::vector<LinkKind> kinds;
    std::vector<std::string_view> labels;
    for (const MdEvent& event : events) {
        if (event.kind == EventKind::Open) {
            kinds.push_back(event.link().kind);
            labels.push_back(event.link().identifier);
            EXPECT_EQ(event.link().target, "/pnj/grok.html");
            EXPECT_EQ(event.link().title, "Le chef");
        }
    }
    EXPECT_EQ(kinds, (std::vector{LinkKind::Reference, LinkKind::Collapsed, LinkKind::Shortcut}));
    EXPECT_EQ(labels, (std::vector<std::string_view>{"grok", "Grok", "GROK"}));
}

TEST(InlineLinks, LabelsMatchAfterUnicodeCaseFolding) {
    Fixture f;
    f.references.add("Straße ẞ", {"/a", {}});
    EXPECT_EQ(f.describe_lines({"[STRASSE  ss]"}, COMMONMARK_OPTIONS), "<a /a>|STRASSE  ss|</a>");
}

// Guards against adversarial input: each runs in linear time and bounded stack.
TEST(InlineGuards, DeeplyNestedBracketsDoNotExhaustTheStack) {
    Fixture f;
    std::string text = std::string(100'000, '[') + "a" + std::string(100'000, ']');
    std::vector<MdEvent> events = f.parse({text}, MARKDOWN_OPTIONS);
    // The innermost "[[a]]" is a wiki link; every other bracket is a text of its own.
    ASSERT_EQ(events.size(), 199'999u);
    EXPECT_EQ(events[99'998].kind, EventKind::Open);
    EXPECT_EQ(f.parse({text}, COMMONMARK_OPTIONS).size(), 200'001u);
}

TEST(InlineGuards, ReferenceExpansionStopsAtTheBudget) {
    Fixture f;
    std::string destination(50'000, 'x');
    f.references.add("x", {destination, {}});
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "[x]";
    InlineParser parser(COMMONMARK_OPTIONS, f.references, f.arena);
    parser.set_document_length(text.size() + destination.size());
    std::vector<MdEvent> out;
    parser.parse(std::vector<std::string_view>{text}, out);
    int links = 0;
    for (const MdEvent& event : out)
        links += event.kind == EventKind::Open;
    // A budget of 100,000 bytes pays for two expansions of 50,000; the rest stay text.
    EXPECT_EQ(links, 2);
}

TEST(InlineGuards, LengthLimitsOfDestinationsAndLabels) {
    Fixture f;
    f.references.add(std::string(999, 'l'), {"/long", {}});
    auto first_kind = [&](const std::string& text, MarkdownOptions options) {
        return f.parse({text}, options).front().kind;
    };
    // Parentheses in a destination nest at most 32 deep.
    EXPECT_EQ(
        first_kind("[a](" + std::string(32, '(') + std::string(32, ')') + ")", COMMONMARK_OPTIONS),
        EventKind::Open);
    EXPECT_EQ(
        first_kind("[a](" + std::string(33, '(') + std::string(33, ')') + ")", COMMONMARK_OPTIONS),
        EventKind::Text);
    // Labels and footnote labels hold at most 999 bytes.
    EXPECT_EQ(first_kind("[" + std::string(999, 'l') + "]", COMMONMARK_OPTIONS), EventKind::Open);
    EXPECT_EQ(first_kind("[" + std::string(1000, 'l') + "]", COMMONMARK_OPTIONS), EventKind::Text);
    EXPECT_EQ(first_kind("[^" + std::string(999, 'f') + "]", MARKDOWN_OPTIONS),
              EventKind::FootnoteRef);
    EXPECT_EQ(first_kind("[^" + std::string(1000, 'f') + "]", MARKDOWN_OPTIONS), EventKind::Text);
}

TEST(InlineGuards, BracesDeeperThan25OnlyCount) {
    Fixture f;
    // Inside 30 unbalanced braces "$}{$" is still one formula ...
    // (Braces count from the first "$" of the text on.)
    std::string deep = "a $ " + std::string(30, '{') + " $}{$ " + std::string(30, '}');
    EXPECT_EQ(f.describe_lines({deep}, MARKDOWN_OPTIONS),
              "a |$| " + std::string(30, '{') + " |$}{$| " + std::string(30, '}'));
    // ... while at the top a stray "}" separates the dollars.
    EXPECT_EQ(f.describe_lines({"a $}{$"}, MARKDOWN_OPTIONS), "a |$|}{|$");
}

TEST(InlineGuards, BacktickRunsOfManyLengths) {
    Fixture f;
    // No two runs have the same length: no code span, and every run is its own text.
    std::string text;
    for (int k = 1; k <= 2000; ++k) {
        text += 'e';
        text.append(static_cast<std::size_t>(k), '`');
    }
    std::vector<MdEvent> events = f.parse({text}, COMMONMARK_OPTIONS);
    EXPECT_EQ(events.size(), 4000u);
    for (const MdEvent& event : events)
        EXPECT_EQ(event.kind, EventKind::Text);
}

}  // namespace
}  // namespace skelda
