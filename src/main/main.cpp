// Entry point of skelda: parses the command line, runs the chosen command and turns its
// outcome into the exit status (0 success, 1 failed command, 2 command-line error).
#include <malloc.h>

#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "main/build.hpp"
#include "main/build_config.hpp"
#include "main/cli.hpp"
#include "main/constants.hpp"
#include "main/error_report.hpp"
#include "main/push.hpp"
#include "main/version.hpp"

// Heap kept above what is in use, so that memory freed after one note is reused for the
// next one instead of being given back to the system and faulted in again: each note's
// text, parse and page are allocated and freed in turn.
constexpr int HEAP_TOP_PAD = 4 << 20;

// Heaps the threads of a build share: each heap keeps what its notes needed at most, so one
// per thread would grow the build's memory with the cores (about 0.8 MiB each on the
// 10,000-note benchmark campaign, 34 MiB on 15 cores); four take no measurable time more.
constexpr int HEAPS = 4;

int main(int argc, char** argv) {
    using namespace skelda;
    ::mallopt(M_TOP_PAD, HEAP_TOP_PAD);
    ::mallopt(M_ARENA_MAX, HEAPS);
    const std::vector<std::string_view> arguments(argv, argv + argc);
    const Cli cli = Cli::for_arguments(arguments);
    const CliOutcome outcome = cli.parse(std::span(arguments).subspan(arguments.empty() ? 0 : 1));
    if (const CliExit* exit = std::get_if<CliExit>(&outcome)) {
        (exit->stream == CliExit::Stream::out ? std::cout : std::cerr) << exit->text;
        return exit->status;
    }

    Result<void> result;
    switch (std::get<Command>(outcome)) {
        case Command::build:
            // Every processor the process may run on: `taskset` chooses fewer.
            result = run_build(BuildPaths{std::string(NOTES_ROOT), std::string(OUTPUT_DIR)},
                               std::cout, available_cores(), NOTES_STYLE);
            break;
        case Command::push:
            result = run_push(std::string(OUTPUT_DIR), REMOTE_TARGET, "rsync", std::cout);
            break;
        case Command::version:
            print_version(std::cout);
            break;
    }
    if (!result) {
        std::cout.flush();
        std::cerr << ErrorReport{result.error()};
        return 1;
    }
    return 0;
}
