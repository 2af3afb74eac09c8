#include "main/build.hpp"

namespace skelda {

Result<void> run_build(const BuildPaths&, std::ostream&) {
    return std::unexpected(Error{"the site build is not built yet", {}});
}

}  // namespace skelda
