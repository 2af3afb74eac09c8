// The cost of writing notes' names into the site's HTML and onto the console, against copying
// them as they are: the page addresses and titles of the tag index and of the popover links
// (append_name_href, append_name_text) and the paths of the console lines (console_text,
// against to_utf8_lossy, which they went through before).
// Each iteration handles a list of ordinary names (French campaign notes, accents and
// blanks included, nothing that needs a change), or the same list with a quote, "#" or an
// escape in one name in eight, and appends them to one buffer as the tag index does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "template/html_names.hpp"
#include "types/console_text.hpp"
#include "types/utf8.hpp"

namespace {

std::vector<std::string> names(bool hostile) {
    const std::vector<std::string> stems = {"Une aventure de Vastmoor",
                                            "Le Roi Noir",
                                            "Taverne du Pendu",
                                            "Port-Brume",
                                            "Grom le forgeron",
                                            "L'île aux Corbeaux",
                                            "Élise de Valcourt",
                                            "Acte 1.2",
                                            "Carte de la région",
                                            "Séance 14 — le siège",
                                            "Les Marais",
                                            "Donjon (niveau 3)"};
    std::vector<std::string> list;
    for (int round = 0; round < 50; ++round) {
        for (std::size_t i = 0; i < stems.size(); ++i) {
            std::string name = "/notes/PNJ/" + stems[i] + " " + std::to_string(round) + ".md";
            if (hostile && (i % 8) == 0)
                name.insert(12, i % 16 == 0 ? "\"#?%" : "\x1b[2J");
            list.push_back(std::move(name));
        }
    }
    return list;
}

template <typename Append>
void run(benchmark::State& state, Append append) {
    const std::vector<std::string> list = names(state.range(0) != 0);
    std::size_t bytes = 0;
    for (const std::string& name : list)
        bytes += name.size();
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (const std::string& name : list)
            append(out, name);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void copied(benchmark::State& state) {
    run(state, [](std::string& out, const std::string& name) { out += name; });
}
void href(benchmark::State& state) {
    run(state,
        [](std::string& out, const std::string& name) { skelda::append_name_href(out, name); });
}
void text(benchmark::State& state) {
    run(state,
        [](std::string& out, const std::string& name) { skelda::append_name_text(out, name); });
}
// What the console lines did before: invalid bytes replaced, control characters kept.
void lossy(benchmark::State& state) {
    run(state,
        [](std::string& out, const std::string& name) { out += skelda::to_utf8_lossy(name); });
}
void console(benchmark::State& state) {
    run(state,
        [](std::string& out, const std::string& name) { out += skelda::console_text(name); });
}

}  // namespace

// Argument: 0 for ordinary names, 1 with one hostile name in eight.
BENCHMARK(copied)->Arg(0)->Arg(1);
BENCHMARK(href)->Arg(0)->Arg(1);
BENCHMARK(text)->Arg(0)->Arg(1);
BENCHMARK(lossy)->Arg(0)->Arg(1);
BENCHMARK(console)->Arg(0)->Arg(1);
