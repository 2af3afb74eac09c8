#include "site/note_index.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace skelda {
namespace {

const std::string ROOT = "/v/";

// A note of the vault at `relative` below the root, its page named after its file alone.
VaultNote note(const std::string& relative, std::vector<std::string> aliases = {}) {
    const std::size_t slash = relative.rfind('/');
    std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
    name.resize(name.size() - 3);  // ".md"
    return VaultNote{ROOT + relative, name + ".html", std::move(aliases)};
}

// A small vault: two notes "places" and two "Port Brume" in different folders, a note whose
// name differs from another's only in case, and aliases.
NoteIndex vault() {
    return NoteIndex(ROOT, {
                               note("Accueil.md"),
                               note("Faerûn/places.md"),
                               note("Eberron/places.md"),
                               note("Faerûn/Côte/Port Brume.md", {"Brume", "Le port"}),
                               note("Eberron/Sharn/Port Brume.md"),
                               note("PNJ/Grom.md", {"le chef"}),
                               note("PNJ/the party.md"),
                               note("Lore/Dieux.md", {"Panthéon"}),
                               note("Lore/panthéon.md"),
                           });
}

struct ResolveCase {
    const char* target;
    const char* from;  // below the root
    const char* page;  // the page reached, or nullptr for none
    const char* fragment;
};

// Each case resolved by `resolve` (target, linking note's path) gives its page and fragment.
template <std::size_t N, typename Resolve>
void expect_resolved(const ResolveCase (&cases)[N], Resolve resolve) {
    for (const ResolveCase& c : cases) {
        const std::optional<LinkedNote> found = resolve(c.target, ROOT + c.from);
        SCOPED_TRACE(std::string(c.target) + " from " + c.from);
        if (!c.page) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->page_name, c.page);
        EXPECT_EQ(found->fragment, c.fragment);
    }
}

TEST(NoteIndex, ResolvesNamesPathsAndAliasesFromTheLinkingNote) {
    const NoteIndex index = vault();
    const ResolveCase cases[] = {
        // The file name exactly, with or without ".md", and a fragment kept as written.
        {"Grom", "Accueil.md", "Grom.html", ""},
        {"Grom.md", "Accueil.md", "Grom.html", ""},
        {"Grom#Son passé", "Accueil.md", "Grom.html", "Son passé"},
        {"Grom#^bloc-1", "Accueil.md", "Grom.html", "^bloc-1"},
        {"Grom#", "Accueil.md", "Grom.html", ""},
        // Ignoring case (accents too), when no name matches exactly.
        {"grom", "Accueil.md", "Grom.html", ""},
        {"The Party", "Accueil.md", "the party.html", ""},
        {"PORT BRUME", "Faerûn/x.md", "Port Brume (Côte).html", ""},
        // An alias, ignoring case; a file name comes before an alias, even ignoring case.
        {"Le chef", "Accueil.md", "Grom.html", ""},
        {"le port#Quais", "Accueil.md", "Port Brume (Côte).html", "Quais"},
        {"Panthéon", "Accueil.md", "panthéon.html", ""},
        // Among several, the one nearest the linking note's folder.
        {"places", "Faerûn/Côte/Port Brume.md", "places (Faerûn).html", ""},
        {"places", "Eberron/Sharn/Port Brume.md", "places.html", ""},
        {"places", "Eberron/places.md", "places.html", ""},
        {"Port Brume", "Eberron/x.md", "Port Brume.html", ""},
        {"Port Brume", "Faerûn/x.md", "Port Brume (Côte).html", ""},
        // Equally far: the one sharing more folders, then the one with fewer, then the
        // first by path ("Eberron" was given after "Faerûn").
        {"places", "Accueil.md", "places.html", ""},
        {"Port Brume", "PNJ/Grom.md", "Port Brume.html", ""},
        {"Port Brume", "Faerûn/places.md", "Port Brume (Côte).html", ""},
        // A path matches the end of the note's path at a folder boundary.
        {"Eberron/places", "Faerûn/places.md", "places.html", ""},
        {"Sharn/Port Brume#Docks", "Accueil.md", "Port Brume.html", "Docks"},
        {"Eberron/Sharn/Port Brume.md", "Accueil.md", "Port Brume.html", ""},
        {"eberron/PLACES", "Accueil.md", "places.html", ""},
        {"/Lore/Dieux", "Accueil.md", "Dieux.html", ""},
        {"/Dieux", "Accueil.md", nullptr, ""},
        {"bron/places", "Accueil.md", nullptr, ""},
        {"Lore/Panthéon", "Accueil.md", "panthéon.html", ""},  // no alias by path
        // Blanks around the name and the heading, as tables write "[[Grom \\| le chef]]".
        {"Grom ", "Accueil.md", "Grom.html", ""},
        {" Grom", "Accueil.md", "Grom.html", ""},
        {"Sharn/Port Brume # Docks ", "Accueil.md", "Port Brume.html", "Docks"},
        {" #Son passé", "PNJ/Grom.md", "Grom.html", "Son passé"},
        // The linking note itself.
        {"#Son passé", "PNJ/Grom.md", "Grom.html", "Son passé"},
        {"#^id", "PNJ/Grom.md", "Grom.html", "^id"},
        // Nothing.
        {"Inconnu", "Accueil.md", nullptr, ""},
        {"", "Accueil.md", nullptr, ""},
        {".md", "Accueil.md", nullptr, ""},
        {"#Titre", "Non publiée.md", nullptr, ""},
    };
    expect_resolved(cases, [&](std::string_view target, const std::string& from) {
        return index.resolve(target, from);
    });
}

TEST(NoteIndex, ResolvedNoteIsTheOneOfThePage) {
    const NoteIndex index = vault();
    const auto found = index.resolve("Eberron/places#Sud", ROOT + "Accueil.md");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->note_path, ROOT + "Eberron/places.md");
    EXPECT_EQ(index.page_name(2), found->page_name);
}

TEST(NoteIndex, MarkdownLinksReadFromTheLinkingNotesFolderFirst) {
    const NoteIndex index = vault();
    const ResolveCase cases[] = {
        {"places.md", "Eberron/Sharn/Port Brume.md", "places.html", ""},
        {"../places.md", "Eberron/Sharn/Port Brume.md", "places.html", ""},
        {"../../Faerûn/places.md", "Eberron/Sharn/Port Brume.md", "places (Faerûn).html", ""},
        {"./Côte/Port Brume.md#Les quais", "Faerûn/places.md", "Port Brume (Côte).html",
         "Les quais"},
        {"Côte/Port Brume", "Faerûn/places.md", "Port Brume (Côte).html", ""},
        {"/Eberron/places.md", "Faerûn/places.md", "places.html", ""},
        {"PNJ/Grom.md", "Accueil.md", "Grom.html", ""},
        {"#Titre", "PNJ/Grom.md", "Grom.html", "Titre"},
        // Not at that place: read as a wiki link's target.
        {"Grom.md", "Lore/Dieux.md", "Grom.html", ""},
        {"../PNJ/Grom.md", "Accueil.md", "Grom.html", ""},  // above the root
        {"Sharn/Port Brume.md", "Accueil.md", "Port Brume.html", ""},
        {"Lore/Nulle part.md", "Accueil.md", nullptr, ""},
    };
    expect_resolved(cases, [&](std::string_view target, const std::string& from) {
        return index.resolve_relative(target, from);
    });
}

struct PageNamesCase {
    const char* what;
    std::vector<const char*> notes;  // below the root, in the order given
    std::vector<const char*> pages;  // the page of each, in that order
};

TEST(NoteIndex, NotesSharingAPageNameGetDistinctStableOnes) {
    const PageNamesCase cases[] = {
        {"alone", {"a/x.md", "b/y.md"}, {"x.html", "y.html"}},
        {"the one with fewer folders keeps the name",
         {"Faerûn/places.md", "places.md"},
         {"places (Faerûn).html", "places.html"}},
        {"then the first by path",
         {"faerûn/places.md", "eberron/places.md"},
         {"places (faerûn).html", "places.html"}},
        {"the nearest folder that tells them apart",
         {"a/lieux/places.md", "b/lieux/places.md"},
         {"places.html", "places (b).html"}},
        {"three of one name",
         {"places.md", "a/places.md", "b/places.md"},
         {"places.html", "places (a).html", "places (b).html"}},
        {"a name already taken gets a number",
         {"places.md", "a/places.md", "places (a).md"},
         {"places.html", "places (a) 2.html", "places (a).html"}},
        {"no folder tells them apart: the nearest",
         {"x/a/places.md", "a/places.md", "y/a/places.md"},
         {"places (x).html", "places.html", "places (y).html"}},
    };
    for (const PageNamesCase& c : cases) {
        std::vector<VaultNote> notes;
        for (const char* relative : c.notes)
            notes.push_back(note(relative));
        const NoteIndex index(ROOT, std::move(notes));
        std::vector<std::string> pages;
        for (std::size_t i = 0; i < index.size(); ++i)
            pages.push_back(index.page_name(i));
        EXPECT_EQ(pages, std::vector<std::string>(c.pages.begin(), c.pages.end())) << c.what;
    }
}

TEST(NoteIndex, FilledNoteByNoteItIsTheIndexOfAllAtOnce) {
    // However many notes the filler was promised (fewer ones move the notes as they come).
    const std::vector<std::string> relatives = {
        "Accueil.md",       "Faerûn/places.md",     "Eberron/places.md", "places.md",
        "a/places (a).md",  "Faerûn/Côte/Port.md",  "PNJ/Grom.md",       "PNJ/the party.md",
        "Lore/Panthéon.md", "Eberron/Sharn/Port.md"};
    const auto indexed = [&] {
        std::vector<IndexedNote> notes;
        for (const std::string& relative : relatives)
            notes.emplace_back(ROOT, note(relative, {"alias " + relative}));
        return notes;
    };
    const NoteIndex at_once(ROOT, indexed());
    const char* const targets[] = {
        "places",         "Port",       "Eberron/Sharn/Port", "THE PARTY", "alias PNJ/Grom.md",
        "panthéon#Dieux", "places (a)", "nulle part"};
    for (const std::size_t promised : {0u, 3u, 10u, 100u}) {
        SCOPED_TRACE(std::to_string(promised) + " notes promised");
        NoteIndex::Filler filler(ROOT, promised);
        for (IndexedNote& each : indexed())
            filler.add(std::move(each));
        const NoteIndex filled = std::move(filler).finish();
        ASSERT_EQ(filled.size(), at_once.size());
        for (std::size_t i = 0; i < filled.size(); ++i)
            EXPECT_EQ(filled.page_name(i), at_once.page_name(i)) << relatives[i];
        for (const char* target : targets) {
            const auto expected = at_once.resolve(target, ROOT + "Faerûn/Côte/Port.md");
            const auto found = filled.resolve(target, ROOT + "Faerûn/Côte/Port.md");
            ASSERT_EQ(found.has_value(), expected.has_value()) << target;
            if (found) {
                EXPECT_EQ(found->page_name, expected->page_name) << target;
                EXPECT_EQ(found->fragment, expected->fragment) << target;
            }
        }
    }
}

TEST(NoteIndex, NamesAreFoldedForCaseAndComposition) {
    const std::pair<std::string, std::string> same[] = {
        {"Port Brume", "port brume"},
        {"ÉTÉ", "été"},
        {"e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // an accent written apart, or composed
        {"Straße", "STRASSE"},
    };
    for (const auto& [one, other] : same)
        EXPECT_EQ(fold_name(one), fold_name(other)) << one;
    EXPECT_NE(fold_name("Port"), fold_name("Porte"));
    EXPECT_EQ(fold_name("a\xFF"), "a\xFF");  // invalid UTF-8 kept
}

// Names of any length fold alike, short or long, however many characters they decompose
// into ("É" into two, a four-byte character into one).
TEST(NoteIndex, LongNamesFoldLikeShortOnes) {
    const auto repeated = [](std::string_view text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out += text;
        return out;
    };
    for (const std::size_t times : {1u, 127u, 128u, 200u, 255u, 256u, 600u}) {
        EXPECT_EQ(fold_name(repeated("\xC3\x89", times)), repeated("\xC3\xA9", times)) << times;
        EXPECT_EQ(fold_name(repeated("\xF0\x9F\x98\x80", times)),
                  repeated("\xF0\x9F\x98\x80", times))
            << times;
        EXPECT_EQ(fold_name(repeated("Ab", times)), repeated("ab", times)) << times;
    }
}

}  // namespace
}  // namespace skelda
