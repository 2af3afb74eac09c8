/*
 * Checks the message and the signal in child processes, since the call never returns.
 */
#include "types/fatal.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skelda {
namespace {

TEST(Fatal, SaysWhatBrokeThenAborts) {
    const std::string message = "invariant broken: page 7 of 3";
    EXPECT_DEATH(fatal(message), "^invariant broken: page 7 of 3\n$");
    // EXPECT_DEATH accepts any failing exit, so this pins the signal.
    EXPECT_EXIT(fatal(message), ::testing::KilledBySignal(SIGABRT), "page 7 of 3");
}

}  // namespace
}  // namespace skelda
