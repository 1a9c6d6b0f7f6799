/*
 * Tries three folders in order and checks only the installed one, by its scenes.json; the others
 * are returned as they stand, and filesystem errors fall through instead of throwing.
 */
#include "engine/core/AssetsFolder.h"

#include <cstdlib>
#include <system_error>

namespace furtif {

std::filesystem::path assetsFolder() {
  if (const char* env = std::getenv("FURTIF_ASSETS"); env && *env) return env;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed = program.parent_path().parent_path() / FURTIF_INSTALLED_ASSETS;
    if (std::filesystem::is_regular_file(installed / "scenes.json", error)) return installed;
  }
  return FURTIF_ASSETS_DIR;
}

}  // namespace furtif
