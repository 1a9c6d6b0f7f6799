// Where the program finds the game's assets (the folder of scenes.json): the one look-up of the
// assets root, which the programs and the sprite catalogue (platform/ui/Sprite.h) share.
#pragma once

#include <filesystem>

namespace furtif {

// $FURTIF_ASSETS when set and not empty; else, installed, share/furtif beside the program's bin/;
// else the source tree's assets (FURTIF_ASSETS_DIR, set by the build). The browser's page packs
// its assets elsewhere and names that folder itself (app/WebMain.cpp).
std::filesystem::path assetsFolder();

}  // namespace furtif
