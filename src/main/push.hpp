// The `push` command: hands the output directory to rsync, which mirrors it onto the
// server (deleting there what the directory does not hold) and removes from the directory
// every file it has sent.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "types/error.hpp"

namespace skelda {

// Starts `program` (looked up through PATH, no shell, inheriting the streams, the
// environment and the current directory) once with the arguments
// -avzh <output_dir> <remote_target> --delete --remove-source-files, prints
// "Envoi des données..." on `console` and returns without waiting for it.
//
// Before starting anything it refuses, with an error and nothing started:
// - an `output_dir` that is not the running user's own (see check_output_dir_owned),
//   since rsync deletes what it sends from there;
// - an `output_dir` whose lock (see OutputLock) a build or another push holds; rsync
//   inherits the lock, which lasts until it ends;
// - an `output_dir` that is missing or holds no regular file anywhere below it, since
//   mirroring it would empty the server.
// A failed start returns the operating-system error.
//
// The child is never waited for: the program ends right after, and the system then
// reaps the re-parented child. A long-lived caller (a test) reaps it itself.
Result<void> run_push(const std::string& output_dir, std::string_view remote_target,
                      const std::string& program, std::ostream& console);

}  // namespace skelda
