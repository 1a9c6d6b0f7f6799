// Reads scene files and the build list (format: docs/scene-format.md).
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/JsonFile.h"
#include "engine/scene/SceneError.h"
#include "platform/World.h"

namespace furtif {

// Where each component of a loaded file was written ("objects[0].components[1]").
using ScenePlaces = std::unordered_map<const Component*, std::string>;

// Adds the file's objects, templates and materials to `world` and hands each "settings" section
// to its service. Throws SceneError; on error the objects added so far stay for the caller to clear.
ScenePlaces loadSceneInto(World& world, const std::filesystem::path& file);

// The build list: {"scenes": [{"name": "Menu", "file": "scenes/Menu.json"}, ...]}; files are
// relative to the list's folder.
std::vector<SceneEntry> loadBuildList(const std::filesystem::path& file);

}  // namespace furtif
