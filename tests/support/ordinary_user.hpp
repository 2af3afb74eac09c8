// Work done with an ordinary user's rights, for tests that run as root too: root reads and
// writes every folder whatever its permissions, so a folder locked by a test stops only
// another user.
#pragma once

#include <functional>
#include <string>

namespace skelda::testing {

// Runs `body` in a child process that, when this one runs as root, first becomes NOBODY;
// returns what the body returned, or "cannot become an ordinary user" and the like when the
// child could not run it.
std::string run_as_ordinary_user(const std::function<std::string()>& body);

}  // namespace skelda::testing
