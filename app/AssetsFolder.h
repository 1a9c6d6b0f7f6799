// Where the programs find the game's assets (the folder of scenes.json).
#pragma once

#include <filesystem>

namespace furtif::app {

// $FURTIF_ASSETS; else, installed, share/furtif beside the program's bin/; else the folder the
// build chose (the source tree's assets on the desktop, the site's /assets in a browser).
std::filesystem::path assetsFolder();

}  // namespace furtif::app
