/*
 * Builds directories, links and a file in a temporary folder and checks the verdict of
 * check_output_dir_owned() on each. One test holds the paths that must pass. The other gathers
 * refused paths in a list, each with the wording expected right after the path, and runs them in
 * one loop. Cases that need a second owner join that list only when the tests run as root.
 */
#include "types/output_dir_guard.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/other_user.hpp"
#include "support/temp_dir.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

using testing::NOBODY;

class OutputDirGuard : public ::testing::Test {
  protected:
    // A directory of the running user's with permission bits `mode`.
    std::string make_dir(const std::string& name, mode_t mode) {
        std::string path = root_ + "/" + name;
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        // mkdir() takes the umask off the mode it is given, so 0775 under umask 022 would come out
        // as 0755. chmod() sets the bits exactly.
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
    static bool is_root() { return ::geteuid() == 0; }

    testing::TempDir temp_{"guard"};
    // Must stay declared after temp_: members are initialised in declaration order, and this one
    // reads temp_.
    const std::string root_ = temp_.path();
};

TEST_F(OutputDirGuard, AcceptsNothingAtAllAndTheUsersOwnPrivateDirectory) {
    const std::string own = make_dir("jdr", 0755);
    const std::string secret = make_dir("secret", 0700);
    const std::string link = root_ + "/lien";
    fs::create_directory_symlink(own, link);
    // A trailing "/" makes lstat() look through a symlink at its target, so each link is tried
    // both with and without it.
    for (const std::string& path :
         {root_ + "/missing/", own, own + "/", secret + "/", link, link + "/"}) {
        EXPECT_TRUE(check_output_dir_owned(path)) << path;
    }
}

TEST_F(OutputDirGuard, RefusesWhatOthersCouldChangeNamingThePath) {
    struct Case {
        std::string path;
        std::string problem;
    };
    std::vector<Case> cases = {
        {make_dir("group", 0775) + "/", "is writable by other users, who may have put files in it"},
        {make_dir("world", 0777) + "/", "is writable by other users, who may have put files in it"},
        {make_dir("sticky", 01777) + "/",
         "is writable by other users, who may have put files in it"},
    };
    const std::string file = root_ + "/page.html";
    std::ofstream(file) << "x";
    cases.push_back({file + "/", "is not a directory"});
    fs::create_directory_symlink(root_ + "/nowhere", root_ + "/dangling");
    cases.push_back({root_ + "/dangling/", "is a symbolic link to nothing"});
    if (is_root()) {
        const std::string foreign = make_dir("foreign", 0755);
        ASSERT_EQ(::chown(foreign.c_str(), NOBODY, NOBODY), 0);
        cases.push_back({foreign + "/", "is not owned by you but by user 65534"});
        // The user's own link does not make someone else's directory safe.
        fs::create_directory_symlink(foreign, root_ + "/own-link");
        cases.push_back({root_ + "/own-link/", "is not owned by you but by user 65534"});
        // Nor does someone else's link to the user's own directory.
        fs::create_directory_symlink(make_dir("mine", 0755), root_ + "/planted");
        // lchown() changes the owner of the link itself; chown() would follow it and give away the
        // "mine" directory instead.
        ASSERT_EQ(::lchown((root_ + "/planted").c_str(), NOBODY, NOBODY), 0);
        cases.push_back(
            {root_ + "/planted/", "is a symbolic link owned by user 65534, not by you"});
    }
    for (const Case& c : cases) {
        Result<void> checked = check_output_dir_owned(c.path);
        ASSERT_FALSE(checked) << c.path;
        // rfind() with position 0 can match only at the start, so this tests that the message
        // begins with the path, the problem and a colon.
        EXPECT_EQ(checked.error().message.rfind(c.path + " " + c.problem + ": ", 0), 0u)
            << checked.error().message;
    }
    if (!is_root())
        GTEST_SKIP() << "only root can give a directory to another user; those cases not run";
}

}  // namespace
}  // namespace skelda
