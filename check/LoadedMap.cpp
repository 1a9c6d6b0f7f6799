/*
 * Loads one map into a world of its own and links the loaded objects back to the map they came
 * from. The map is also imported separately, which gives the scene document and the way from scene
 * places to map places. Places are recorded right after loading, and later lookups go from object
 * to scene place to map object. A temporary preferences store lives as long as the object does.
 */
#include "check/LoadedMap.h"

#include <charconv>
#include <limits>
#include <unistd.h>

#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/Transform.h"

namespace furtif::check {

namespace {

// A store of its own for each map, so that no check reads or leaves a player's preferences.
std::filesystem::path freshStore() {
  // The name depends on the process alone, so loads within one process share it and must follow
  // one another, each destroyed before the next is made.
  return std::filesystem::temp_directory_path() / ("furtif-check-" + std::to_string(::getpid()) + ".sqlite3");
}

void removeStore(const std::filesystem::path& store) {
  std::error_code ignored;
  // SQLite may keep these side files next to the database. One left from an earlier run must not
  // be taken up by the new store; files that do not exist are ignored.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(store.string() + suffix, ignored);
}

// The JSON value at a place such as "layers[2].layers[0].objects[3]", or null.
const Json* valueAt(const Json& root, std::string_view place) {
  // Takes one "key[N]" step per turn: "objects[1].children[0]" goes to entry 1 of "objects", then
  // to entry 0 of its "children". An empty place gives the root.
  const Json* at = &root;
  while (!place.empty()) {
    if (place.front() == '.') place.remove_prefix(1);
    const std::size_t open = place.find('[');
    const std::size_t dot = place.find('.');
    // A step without an index, such as "name" in "layers[2].name", is not supported and gives
    // null.
    if (open == std::string_view::npos || (dot != std::string_view::npos && dot < open)) return nullptr;
    const std::string key(place.substr(0, open));
    const std::size_t close = place.find(']', open);
    if (close == std::string_view::npos) return nullptr;
    std::size_t index = 0;
    const auto digits = place.substr(open + 1, close - open - 1);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), index).ec != std::errc{}) return nullptr;
    if (!at->is_object() || !at->contains(key) || !(*at)[key].is_array() || index >= (*at)[key].size()) return nullptr;
    at = &(*at)[key][index];
    place.remove_prefix(close + 1);
  }
  return at;
}

// The map object a place lies in: the place up to its last "objects[N]".
std::string objectPlaceOf(const std::string& place) {
  // "layers[0].objects[3].properties[1]" becomes "layers[0].objects[3]". A place outside any
  // object gives an empty string.
  const std::size_t last = place.rfind("objects[");
  if (last == std::string::npos) return {};
  const std::size_t close = place.find(']', last);
  return close == std::string::npos ? std::string() : place.substr(0, close + 1);
}

}  // namespace

LoadedMap::LoadedMap(const std::filesystem::path& file, int index, const std::vector<SceneEntry>& buildList,
                     const std::filesystem::path& assets)
    : file_(file), store_(freshStore()) {
  // Clears what an earlier process with the same number may have left, before the store is opened.
  removeStore(store_);
  prefs_ = std::make_unique<Preferences>(store_);
  world_ = std::make_unique<World>(WorldOptions{.seed = 1, .preferences = prefs_.get(), .buildList = buildList,
                                                .maxFrameDelta = std::numeric_limits<float>::infinity(),
                                                .assets = assets});
  imported_ = importTiledMap(file, world_->assetsFolderFor(file));
  map_ = readJsonFile(file);
  if (index >= 0) world_->loadSceneNow(index);
  else world_->loadSceneFileNow(file);
  // Needs the loaded roots in their original order, so it comes straight after loading.
  recordScenePlaces();
  walkGrid_ = bot::WalkGrid::fromWorld(*world_);
}

LoadedMap::~LoadedMap() {
  // The world was given a plain pointer to the preferences, so it goes first; the files are
  // deleted once the store is closed.
  world_.reset();
  prefs_.reset();
  removeStore(store_);
}

// The loader makes the document's objects in its order, children in theirs: a root's place is
// "objects[i]" and a child's its parent's place and ".children[k]".
void LoadedMap::recordScenePlaces() {
  // An explicit stack instead of recursion. Each entry carries its full place, so the visiting
  // order does not matter: the second child of the third root is "objects[2].children[1]".
  std::vector<std::pair<const GameObject*, std::string>> todo;
  const std::vector<GameObject*> roots = world_->roots();
  for (std::size_t i = 0; i < roots.size(); ++i) todo.emplace_back(roots[i], "objects[" + std::to_string(i) + "]");
  while (!todo.empty()) {
    auto [object, place] = std::move(todo.back());
    todo.pop_back();
    const auto& children = object->transform().children();
    for (std::size_t k = 0; k < children.size(); ++k) {
      todo.emplace_back(&children[k]->gameObject(), place + ".children[" + std::to_string(k) + "]");
    }
    // Moved from only now, after the children's places have been built from it.
    scenePlaces_.emplace(object, std::move(place));
  }
}

MapObjectId LoadedMap::mapObjectOf(const GameObject& object) const {
  const auto found = scenePlaces_.find(&object);
  // An object that was not there when the places were recorded has no place and gets an empty id.
  if (found == scenePlaces_.end()) return {};
  const std::string place = objectPlaceOf(imported_.mapPlaceOf(found->second));
  return {place, nameAt(place)};
}

Vector2 LoadedMap::placedAt(const GameObject& object) const {
  // The present position is the fallback when the scene document holds no usable one for this
  // object.
  Vector3 p = object.transform().position();
  const auto found = scenePlaces_.find(&object);
  const Json* written = found == scenePlaces_.end() ? nullptr : valueAt(imported_.scene, found->second);
  if (written && written->is_object() && written->contains("position")) {
    const Json& local = (*written)["position"];
    if (local.is_array() && local.size() == 3 && local[0].is_number() && local[2].is_number()) {
      // The written position is relative to the parent: [1, 0, 2] under an unrotated, unscaled
      // parent at (10, 0, 5) gives the ground point (11, 7). The height is kept because a tilted
      // parent turns it into x or z.
      const Vector3 at{local[0].get<float>(), local[1].is_number() ? local[1].get<float>() : 0.0f, local[2].get<float>()};
      const Transform* parent = object.transform().parent();
      p = parent ? parent->transformPoint(at) : at;
    }
  }
  return {p.x, p.z};
}

std::string LoadedMap::nameAt(const std::string& place) const { return nameInMap(map_, place); }

std::string nameInMap(const Json& map, const std::string& place) {
  const Json* object = valueAt(map, objectPlaceOf(place));
  // A missing object, or a name that is absent or not a string, gives an empty name rather than an
  // error.
  if (!object || !object->is_object()) return {};
  const auto name = object->find("name");
  return name != object->end() && name->is_string() ? name->get<std::string>() : std::string();
}

}  // namespace furtif::check
