#include "main/error_report.hpp"

#include <iomanip>

namespace skelda {

std::ostream& operator<<(std::ostream& out, const ErrorReport& report) {
    const Error& error = report.error;
    out << "Error: " << error.message << '\n';
    if (error.causes.empty())
        return out;
    out << "\nCaused by:\n";
    if (error.causes.size() == 1)
        return out << "    " << error.causes.front() << '\n';
    for (size_t i = 0; i < error.causes.size(); ++i)
        out << std::setw(5) << std::right << i << std::setw(0) << ": " << error.causes[i] << '\n';
    return out;
}

}  // namespace skelda
