#include "main/push.hpp"

#include <spawn.h>
#include <filesystem>
#include <system_error>
#include <vector>

#include "main/constants.hpp"
#include "main/output_lock.hpp"
#include "types/file.hpp"

extern char** environ;

namespace skelda {
namespace {

// Whether a regular file lies anywhere below `dir`. Symlinks below it are not followed;
// sub-folders that cannot be read are passed over, as rsync would not send them either.
Result<bool> holds_regular_file(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error);
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return false;
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        if (it->symlink_status(status_error).type() == fs::file_type::regular)
            return true;
    }
    if (error)
        return std::unexpected(
            Error{"cannot read " + dir + ": " + os_error_message(error.value()), {}});
    return false;
}

// The command line rsync gets after its name: archive mode, verbose, compressed, human
// readable; the directory's contents (thanks to its final "/") mirrored onto the target,
// deleting there what the directory lacks and here what has been sent.
std::vector<std::string> rsync_arguments(const std::string& output_dir,
                                         std::string_view remote_target) {
    return {"-avzh", output_dir, std::string(remote_target), "--delete", "--remove-source-files"};
}

}  // namespace

Result<void> run_push(const std::string& output_dir, std::string_view remote_target,
                      const std::string& program, std::ostream& console) {
    // Not while a build writes the site, nor while an earlier push still sends it; nothing
    // below a directory someone else controls is worth reading.
    auto lock = take_output_dir(output_dir);
    if (!lock)
        return std::unexpected(std::move(lock.error()));
    Result<bool> has_files = holds_regular_file(output_dir);
    if (!has_files)
        return std::unexpected(has_files.error());
    if (!*has_files) {
        return std::unexpected(Error{"nothing to publish: " + output_dir +
                                         " holds no file, and sending it would empty the "
                                         "server; run `" +
                                         std::string(PROGRAM_NAME) + " build` first",
                                     {}});
    }

    std::vector<std::string> arguments = rsync_arguments(output_dir, remote_target);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // rsync gets the locked descriptor (a dup2 onto itself clears close-on-exec in the
    // child only), so that the lock lasts until rsync and what it starts have ended, while
    // this program returns at once.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (*lock)
        posix_spawn_file_actions_adddup2(&actions, (*lock)->descriptor(), (*lock)->descriptor());
    pid_t child = 0;
    int error = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return std::unexpected(os_error(error));

    console << "Envoi des données...\n" << std::flush;
    return {};
}

}  // namespace skelda
