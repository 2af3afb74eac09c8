// A user that owns nothing of the test's: the owner of a folder that is not the running
// user's, or the user a test running as root becomes to lose its rights.
#pragma once

#include <sys/types.h>

namespace skelda::testing {

inline constexpr uid_t NOBODY = 65534;

}  // namespace skelda::testing
