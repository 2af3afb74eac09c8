#include "main/error_report.hpp"

#include <string>

#include "types/console_text.hpp"

namespace skelda {
namespace {

// Cause numbers are right-aligned in this many columns.
constexpr size_t INDEX_WIDTH = 5;

}  // namespace

std::ostream& operator<<(std::ostream& out, const ErrorReport& report) {
    const Error& error = report.error;
    // Messages carry paths and names, shown without their control characters.
    out << "Error: " << console_text(error.message) << '\n';
    if (error.causes.empty())
        return out;
    out << "\nCaused by:\n";
    if (error.causes.size() == 1)
        return out << "    " << console_text(error.causes.front()) << '\n';
    for (size_t i = 0; i < error.causes.size(); ++i) {
        std::string index = std::to_string(i);
        if (index.size() < INDEX_WIDTH)
            index.insert(0, INDEX_WIDTH - index.size(), ' ');
        out << index << ": " << console_text(error.causes[i]) << '\n';
    }
    return out;
}

}  // namespace skelda
