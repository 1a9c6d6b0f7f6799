// Reads scene files and the build list (format: docs/scene-format.md).
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/JsonFile.h"
#include "engine/scene/PrefabExpander.h"
#include "engine/scene/SceneError.h"
#include "platform/World.h"

namespace furtif {

// Where each component of a loaded file was written: the scene file or a prefab file, and the
// path in it ("objects[0].components[1]").
using ScenePlaces = std::unordered_map<const Component*, ScenePlace>;

// Adds the file's objects, templates and materials to `world`, prefab instances expanded, and
// hands each "settings" section to its service. Throws SceneError naming the file the fault was
// written in; on error the objects added so far stay for the caller to clear.
ScenePlaces loadSceneInto(World& world, const std::filesystem::path& file);

// The same for a scene document made in memory (an imported map); `file` names it in messages
// and places its prefabs' assets folder (World::assetsFolderFor).
ScenePlaces loadSceneDocument(World& world, Json document, const std::filesystem::path& file);

// The build list: {"scenes": [{"name": "Menu", "file": "scenes/Menu.json"}, ...]}; files are
// relative to the list's folder.
std::vector<SceneEntry> loadBuildList(const std::filesystem::path& file);

}  // namespace furtif
