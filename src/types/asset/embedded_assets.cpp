/*
 * Writes the built-in files one after another, joining directory and name as plain text and
 * stopping at the first failure.
 */
#include "types/asset/embedded_assets.hpp"

#include <string>

#include "types/file.hpp"

namespace skelda {

Result<void> write_assets(std::string_view output_dir) {
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS) {
        std::string path(output_dir);
        path += asset.file_name;
        if (auto written = write_file_atomically(path, asset.content); !written)
            return written;
    }
    return {};
}

}  // namespace skelda
