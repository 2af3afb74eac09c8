/*
 * Builds errors from system error numbers and recognises some of them again by their text.
 */
#include "types/error.hpp"

#include <cerrno>
#include <cstring>

namespace skelda {

std::string os_error_message(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
           ")";
}

Error os_error(int error_number) {
    return Error{os_error_message(error_number), {}};
}

bool lacks_room(const Error& error) {
    // Error keeps no number, so a reworded message would no longer match.
    return error.message == os_error_message(ENOSPC) || error.message == os_error_message(EDQUOT);
}

}  // namespace skelda
