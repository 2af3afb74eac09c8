// One build or push at a time: an exclusive lock on the output directory itself, so that it
// adds no file to what is published. Two builds at once would share temporary names and
// rename the same campaign page; a push during a build would publish a half-built site and
// delete what it sent from under the build.
#pragma once

#include <optional>
#include <string>

#include "types/error.hpp"

namespace skelda {

// The lock, held for as long as the object lives or a child started with its descriptor
// (see descriptor) runs: the lock belongs to the directory's open description, which the
// child shares.
class OutputLock {
  public:
    OutputLock(OutputLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OutputLock& operator=(OutputLock&&) = delete;
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;
    ~OutputLock();

    // The locked descriptor of the directory (close-on-exec in this process).
    int descriptor() const { return fd_; }

    // Takes the lock on `output_dir` without waiting. Nothing when nothing exists there (a
    // build that could not create the directory then fails at its first write, and a push
    // has nothing to publish). An error when another process holds it ("another skelda
    // build or push is using <output_dir>: wait for it to finish"), or when the directory
    // cannot be opened or locked.
    static Result<std::optional<OutputLock>> take(const std::string& output_dir);

  private:
    explicit OutputLock(int fd) : fd_(fd) {}
    int fd_;
};

// What a build and a push do first with `output_dir`: refuse it unless it is the running
// user's own (see check_output_dir_owned), take the lock (see OutputLock::take), and, with
// the lock held so that no build is writing, remove the temporary files a killed build left,
// perhaps cut short, which would otherwise be published.
Result<std::optional<OutputLock>> take_output_dir(const std::string& output_dir);

}  // namespace skelda
