// Small maps as Tiled 1.8 saves them, for tests that draw a level from scratch: a floor layer, a
// wall layer and one object layer, over the shared tileset (furtif.tsj beside the map).
#pragma once

#include <string>
#include <vector>

#include "engine/scene/JsonFile.h"

namespace furtif::test {

// A point object at the centre of the tile (column, row); `properties` as Tiled writes them.
Json tiledPoint(int id, const std::string& name, const std::string& type, float column, float row, int rotation = 0,
                Json properties = nullptr);
Json tiledProperty(const std::string& name, const std::string& type, Json value);

// The map of `grid` (one string a row): floor under every cell but ' ', walls on '#'; `objects`
// in the layer "Objets", `properties` the map's own (null for none).
Json tiledMap(const std::vector<std::string>& grid, Json objects, Json properties = nullptr);

}  // namespace furtif::test
