// The cost of the note index of a vault of notes kept in Obsidian: making it from the
// published notes of a 10,000-note campaign (its names folded and gathered), and finding the
// note a wiki link names, as every link of every page of the obsidian style does.
// The vault: six folders, French names with accents and blanks ("Clémence 2734"), one note in
// four with two aliases, and one name in fifty given to two notes of different folders.
// The links: the exact name, with a heading, in other capitals, an alias, a path form, and a
// name shared by two notes (ranked by nearness).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "site/note_index.hpp"

namespace {

const std::string ROOT = "/campagne/";
constexpr int NOTES = 10000;

std::string name_of(int i) {
    static const std::vector<std::string> stems = {
        "Clémence",   "Anse aux Naufrages", "Grom",   "Ysolde", "Tanguy", "Élise de Valcourt",
        "Port-Brume", "Taverne du Pendu",   "Katell", "Isaure"};
    // One name in fifty is also the name of the note before it.
    const int number = i % 50 == 1 ? i - 1 : i;
    return stems[static_cast<std::size_t>(number) % stems.size()] + " " + std::to_string(number);
}

std::string folder_of(int i) {
    static const std::vector<std::string> folders = {"PNJ",    "Lieux",    "Factions",
                                                     "Objets", "Sessions", "Chroniques"};
    return folders[static_cast<std::size_t>(i) % folders.size()];
}

std::vector<skelda::VaultNote> vault() {
    std::vector<skelda::VaultNote> notes;
    notes.reserve(NOTES);
    for (int i = 0; i < NOTES; ++i) {
        const std::string name = name_of(i);
        std::vector<std::string> aliases;
        if (i % 4 == 0)
            aliases = {"surnom " + std::to_string(i), "Alias Été " + std::to_string(i)};
        notes.push_back(skelda::VaultNote{ROOT + folder_of(i) + "/" + name + ".md", name + ".html",
                                          std::move(aliases)});
    }
    return notes;
}

// Times making the index from a copy of `notes` (VaultNote or IndexedNote), made untimed.
template <typename Note>
void time_making(benchmark::State& state, const std::vector<Note>& notes) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Note> copy = notes;
        state.ResumeTiming();
        skelda::NoteIndex index(ROOT, std::move(copy));
        benchmark::DoNotOptimize(index.size());
    }
    state.SetItemsProcessed(state.iterations() * NOTES);
}

void BM_MakeIndex(benchmark::State& state) {
    time_making(state, vault());
}
BENCHMARK(BM_MakeIndex)->Unit(benchmark::kMillisecond);

// The part left to the index once the planning threads have read each note's names.
void BM_GatherIndexedNotes(benchmark::State& state) {
    std::vector<skelda::IndexedNote> indexed;
    for (skelda::VaultNote& note : vault())
        indexed.emplace_back(ROOT, std::move(note));
    time_making(state, indexed);
}
BENCHMARK(BM_GatherIndexedNotes)->Unit(benchmark::kMillisecond);

void BM_ResolveLinks(benchmark::State& state) {
    const skelda::NoteIndex index(ROOT, vault());
    std::vector<std::string> targets;
    for (int i = 2; i < NOTES; i += 97) {
        const std::string name = name_of(i);
        targets.push_back(name);
        targets.push_back(name + "#Les quais");
        std::string upper = name;
        for (char& c : upper)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        targets.push_back(upper);
        targets.push_back(folder_of(i) + "/" + name);
        if (i % 4 == 0)
            targets.push_back("surnom " + std::to_string(i));
    }
    for (int i = 0; i < NOTES; i += 500)
        targets.push_back(name_of(i));  // two notes of that name
    const std::string from = ROOT + "Lieux/Port-Brume 6.md";
    for (auto _ : state) {
        for (const std::string& target : targets)
            benchmark::DoNotOptimize(index.resolve(target, from));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(targets.size()));
}
BENCHMARK(BM_ResolveLinks)->Unit(benchmark::kMicrosecond);

}  // namespace
