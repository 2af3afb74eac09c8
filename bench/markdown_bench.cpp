// Throughput of the Markdown engine on a corpus: parse and write (what every page costs),
// and parse alone (the writer's share is the difference). The corpus is the file named by
// SKELDA_BENCH_CORPUS, or build/corpus.md made by bench/gen_corpus.py.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "markdown/html_writer.hpp"
#include "markdown/options.hpp"
#include "markdown/parser.hpp"

namespace {

// The variable wins as soon as it is set, even to an empty string: that path opens no file, and
// have_corpus then reports the missing corpus.
std::string corpus_path() {
    const char* path = std::getenv("SKELDA_BENCH_CORPUS");
    return path != nullptr ? path : std::string(SKELDA_SOURCE_DIR) + "/build/corpus.md";
}

// Loaded once, on first use; empty when the file is missing.
const std::string& corpus() {
    static const std::string text = [] {
        std::ifstream in(corpus_path(), std::ios::binary);
        std::stringstream content;
        // With a missing file this insertion moves no characters, so str() gives the empty text
        // that have_corpus tests for.
        content << in.rdbuf();
        return content.str();
    }();
    return text;
}

// Callers return at once on false, before their timing loop, so the report shows the error instead
// of a rate over zero bytes.
bool have_corpus(benchmark::State& state) {
    if (!corpus().empty())
        return true;
    state.SkipWithError(
        ("no corpus at " + corpus_path() + ": run python3 bench/gen_corpus.py build/corpus.md")
            .c_str());
    return false;
}

void parse_and_write(benchmark::State& state, skelda::MarkdownOptions options) {
    if (!have_corpus(state))
        return;
    const std::string& text = corpus();
    std::string html;
    for (auto _ : state) {
        // The string lives outside the loop and clear() leaves its memory in place, so after the
        // first iteration reserve finds room already. For 4,000,000 bytes of Markdown it asks for
        // 5,000,000.
        html.clear();
        html.reserve(text.size() + text.size() / 4);
        skelda::MarkdownParser parser = skelda::parse_markdown(text, options);
        skelda::write_html(parser, html);
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void parse_only(benchmark::State& state, skelda::MarkdownOptions options) {
    if (!have_corpus(state))
        return;
    const std::string& text = corpus();
    for (auto _ : state) {
        skelda::MarkdownParser parser = skelda::parse_markdown(text, options);
        skelda::MdEvent event;
        // The parser hands out events on demand, so they must be pulled to the end for the parse
        // to happen. The count gives the loop a result that DoNotOptimize keeps alive.
        std::size_t events = 0;
        while (parser.next(event))
            ++events;
        benchmark::DoNotOptimize(events);
    }
    // Total over the run: 10 iterations over 4,000,000 bytes count as 40,000,000, from which the
    // library derives bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void BM_ParseAndWriteSite(benchmark::State& state) {
    parse_and_write(state, skelda::MARKDOWN_OPTIONS);
}
void BM_ParseAndWriteCommonMark(benchmark::State& state) {
    parse_and_write(state, skelda::COMMONMARK_OPTIONS);
}
// Takes the same options as BM_ParseAndWriteSite; with others, the difference between the two
// times would no longer be the writer's share.
void BM_ParseSite(benchmark::State& state) {
    parse_only(state, skelda::MARKDOWN_OPTIONS);
}

BENCHMARK(BM_ParseAndWriteSite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndWriteCommonMark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSite)->Unit(benchmark::kMillisecond);

}  // namespace
