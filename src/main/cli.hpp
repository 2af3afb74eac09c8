// The command line of skelda: `build`, `push`, `version` and `help`, with -h/--help on
// every command. Parsing yields either the command to run or the text to print (a help
// screen or a parse-error report) and the status to end with; the entry point does the
// printing, so nothing here touches the process's streams.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace skelda {

// The commands that do work. Help requests and parse errors never reach this.
enum class Command { build, push, version };

// Text the program prints instead of running a command, and how it then ends.
struct CliExit {
    enum class Stream { out, err };
    std::string text;
    Stream stream;
    int status;  // 0 for a help request, 2 for a parse error or a missing command
};

using CliOutcome = std::variant<Command, CliExit>;

// The command-line definition. `usage_name` is the program name shown in usage lines.
class Cli {
  public:
    explicit Cli(std::string usage_name) : usage_name_(std::move(usage_name)) {}

    // Builds the definition for the process arguments `argv` (argv[0] included): the
    // usage name is the last component of argv[0] when it is valid UTF-8, otherwise
    // PROGRAM_NAME.
    static Cli for_arguments(std::span<const std::string_view> argv);

    // Parses the arguments that follow the program path, left to right: the first help
    // request or error decides the outcome. No argument at all shows the top-level help
    // as an error.
    CliOutcome parse(std::span<const std::string_view> arguments) const;

    std::string top_level_help() const;

  private:
    std::string usage_name_;
};

// The name usage lines show for a program started as `program_path`.
std::string usage_name_for(std::string_view program_path);

// Jaro similarity of two texts compared as sequences of Unicode scalar values (invalid
// UTF-8 bytes count as U+FFFD): 1 for equal texts, 0 when nothing matches.
double jaro_similarity(std::string_view a, std::string_view b);

}  // namespace skelda
