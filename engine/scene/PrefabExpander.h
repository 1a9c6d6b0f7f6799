// Prefab instances of a scene document, replaced by the object trees of their prefab files before
// the scene loads, so that every rule of the scene format applies to what they bring in
// (docs/scene-format.md, "Prefabs").
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "engine/scene/JsonFile.h"

namespace furtif {

// A place in a file: the file and a JSON path in it ("objects[3].fields.NPC_Enemy").
struct ScenePlace {
  std::filesystem::path file;
  std::string where;
};

namespace prefab_limits {
// Prefabs inside prefabs, counting the outermost.
inline constexpr std::size_t maxNesting = 8;
// JSON values copied out of prefab files into one scene: instances of instances multiply.
inline constexpr std::size_t maxCopiedValues = 2'000'000;
}  // namespace prefab_limits

// Where each part of an expanded document was written.
class SourceMap {
 public:
  explicit SourceMap(std::filesystem::path sceneFile) : sceneFile_(std::move(sceneFile)) {}

  // `expanded` and the paths below it come from `origin` and the same paths below it.
  void add(const std::string& expanded, ScenePlace origin);
  void removeBelow(const std::string& expanded);
  // By the longest path added that `expanded` starts with; the scene file's own path otherwise.
  ScenePlace locate(const std::string& expanded) const;

 private:
  std::filesystem::path sceneFile_;
  std::map<std::string, ScenePlace> origins_;
};

struct ExpandedScene {
  Json document;
  SourceMap origins;
};

// Expands every instance of `scene`, read from `sceneFile`; prefab paths are relative to
// `assets`. Throws SceneError at the instance (a prefab that cannot be read, a cycle, a conflict
// of materials or templates) or in the prefab file (a malformed prefab).
ExpandedScene expandPrefabs(Json scene, const std::filesystem::path& sceneFile, const std::filesystem::path& assets);

}  // namespace furtif
