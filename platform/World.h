// The running game: its objects, time, random generator, log, preferences, scenes and services,
// and the frame that drives them all (docs/engine.md, "The frame").
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/WorldService.h"

namespace furtif {

// One entry of the build list: scene index -> name -> file.
struct SceneEntry {
  std::string name;
  std::filesystem::path file;
};

struct WorldOptions {
  std::uint32_t seed = 1;
  Preferences* preferences = nullptr;  // not owned; required
  std::ostream* logEcho = nullptr;     // where log lines are echoed; null for none
  std::vector<SceneEntry> buildList;
  // Longest frame a step runs, seconds. Real-time play caps a stalled frame; `furtif sim` runs
  // every frame as long as it is asked (infinity).
  float maxFrameDelta = Time::maxFrameDelta;
  // Physics steps one frame may run; the rest of its scaled time is dropped. Real-time play keeps
  // a stalled frame from stalling the next (the spiral of death); `furtif sim` allows what its
  // frame time needs at the largest time scale, so it never drops time.
  int maxFixedStepsPerFrame = Time::maxFixedStepsPerFrame;
  // The folder of the build list: scene files name prefabs relative to it. Empty: the folder
  // above the scene file's own (assets/scenes/X.json -> assets).
  std::filesystem::path assets{};
};

class World {
 public:
  explicit World(WorldOptions options);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Log& log() { return log_; }
  const Log& log() const { return log_; }
  Preferences& prefs() { return *prefs_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // ---- Objects -------------------------------------------------------------------------
  // A new active object at the origin, under `parent` if given.
  GameObject& createObject(std::string name, Transform* parent = nullptr);
  // A deep copy of `original` (a template or a scene object) whose references into the copied
  // tree point into the copy. Creation runs at once; start waits for the next frame.
  GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject& instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  // Removes at the end of the frame, or after `delaySeconds` of scaled time.
  void destroy(GameObject& object, float delaySeconds = 0.0f);
  void destroy(Component& component);
  // Removes at once, running the destroy hooks now: for tests and start-up. Inside a frame (or
  // a scene load) it is refused with a logged error, since it would free objects under the
  // component calling it; game code uses `destroy`.
  void destroyImmediate(GameObject& object);

  // First / all active scene objects with `tag`, in creation order.
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  // The first of them that `accept(GameObject&)` takes, without building a list: for lookups
  // made every frame.
  template <class Accept>
  GameObject* findWithTag(std::string_view tag, Accept&& accept) const;
  // An object by path ("Root/Child", "Name[1]" for the second of same-named siblings).
  GameObject* find(std::string_view path) const;
  GameObject* findTemplate(std::string_view name) const;
  // Scene roots in creation order.
  std::vector<GameObject*> roots() const;
  // Every live scene object (not templates) in creation order.
  std::vector<GameObject*> objects() const;
  std::vector<GameObject*> templates() const;

  // A template that belongs to the current scene; it is discarded with it.
  GameObject& createTemplate(std::string name);

  std::uint32_t internTag(std::string_view tag);
  const std::string& tagName(std::uint32_t id) const { return tags_[id]; }

  // ---- Scenes --------------------------------------------------------------------------
  const std::vector<SceneEntry>& buildList() const { return buildList_; }
  // Where the prefabs of `sceneFile` are looked up (WorldOptions::assets).
  std::filesystem::path assetsFolderFor(const std::filesystem::path& sceneFile) const;
  // Requests a load at the end of the frame. An unknown index or name is logged and ignored.
  void loadScene(int index);
  void loadScene(std::string_view name);
  // Requests that the current scene load afresh at the end of the frame: by its build-list
  // index, or from its file when it was loaded from one outside the list.
  void reloadScene();
  // Replaces every object now with the scene in `file` (start-up and tests). Throws
  // SceneError with the file, the JSON path and the fault. Inside a frame (or a scene load)
  // both are refused with a logged error; game code uses `loadScene`, applied at the frame's end.
  void loadSceneFileNow(const std::filesystem::path& file, int index = -1);
  void loadSceneNow(int index);
  int currentSceneIndex() const { return sceneIndex_; }
  const std::string& currentSceneName() const { return sceneName_; }
  std::optional<int> sceneIndexOf(std::string_view name) const;

  // ---- Frame ---------------------------------------------------------------------------
  // Runs one frame of `realDelta` seconds (capped at the options' maxFrameDelta).
  void step(float realDelta);

  template <class S>
  S& service() const {
    return static_cast<S&>(serviceFor(std::type_index(typeid(S))));
  }
  template <class S>
  S* findService() const {
    auto it = servicesByType_.find(std::type_index(typeid(S)));
    return it == servicesByType_.end() ? nullptr : static_cast<S*>(it->second);
  }
  const std::vector<std::unique_ptr<WorldService>>& services() const { return services_; }

  // ---- Used by components and the scene loader ---------------------------------------------
  void scheduleCall(Component& target, std::string_view method, float delaySeconds);
  void cancelCalls(const Component& target, std::string_view method);
  bool hasCall(const Component& target, std::string_view method) const;
  // Debug drawing of every enabled component on an active object.
  void drawGizmos(DebugDraw& draw);

 private:
  // The engine's own hooks (engine/core/WorldHooks.h): called from game code they would run
  // life-cycle calls out of order.
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend class WorldHooks;

  // Objects and components made between these two calls get their creation hooks only at the
  // end, in creation order, once every field is set (scene loads, instantiation). Nests.
  void beginCreationBatch();
  void endCreationBatch();
  void componentAdded(Component& component);
  void componentEnabledChanged(Component& component);
  void activationChanged(GameObject& object, bool active);
  void transformReparented(GameObject& object);
  // Event delivery for the physics service: every enabled component of `target` gets the call.
  void sendCollisionEnter(GameObject& target, const Collision& collision);
  void sendTriggerEnter(GameObject& target, Collider& other);
  // Replaces every object with the scene in `file`; the public loads check that no game code
  // is running first.
  void replaceScene(const std::filesystem::path& file, int index);
  void replaceSceneByIndex(int index);

  struct DelayedCall;
  struct DelayedDestroy;
  struct CloneMap;

  WorldService& serviceFor(std::type_index type) const;
  GameObject& newObject(std::string name, Transform* parent, bool isTemplate);
  GameObject& cloneTree(const GameObject& original, Transform* parent, CloneMap& map);
  void advanceTime(float realDelta);
  void runFixedSteps();
  void runStarts();
  void runUpdates();
  void runDelayedCalls();
  void endFrame();
  void destroyNow(GameObject& object);
  void destroyComponentNow(Component& component);
  void forgetComponent(Component& component);
  void cancelCallsOf(const GameObject& object);
  void clearScene();
  void compact();
  void callAwakeAndEnable(Component& component);

  WorldOptions options_;
  Time time_;
  Random random_;
  Log log_;
  Preferences* prefs_;
  Screen screen_;
  std::vector<SceneEntry> buildList_;

  std::vector<std::unique_ptr<GameObject>> objects_;   // creation order, null once destroyed
  std::vector<Component*> components_;                 // creation order, null once destroyed
  std::vector<Component*> stepped_;                    // those with frame steps, the same way
  std::vector<std::string> tags_;
  // Looked up by string_view, so finding a tag every frame allocates nothing.
  struct TagHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view tag) const { return std::hash<std::string_view>{}(tag); }
  };
  std::unordered_map<std::string, std::uint32_t, TagHash, std::equal_to<>> tagIds_;
  std::uint64_t nextSerial_ = 1;
  bool needsCompaction_ = false;
  int creationBatchDepth_ = 0;
  std::size_t creationBatchStart_ = 0;
  // A frame or a scene load is running game code.
  bool inFrame_ = false;

  std::vector<DelayedCall> calls_;
  std::uint64_t nextCallSerial_ = 0;
  std::vector<DelayedDestroy> pendingDestroys_;
  std::vector<Ref<Component>> pendingComponentDestroys_;
  double fixedAccumulator_ = 0.0;

  std::optional<int> pendingSceneLoad_;
  bool pendingReload_ = false;
  std::filesystem::path sceneFile_;
  int sceneIndex_ = -1;
  std::string sceneName_;

  std::vector<std::unique_ptr<WorldService>> services_;
  std::unordered_map<std::type_index, WorldService*> servicesByType_;
};

template <class Accept>
GameObject* World::findWithTag(std::string_view tag, Accept&& accept) const {
  auto it = tagIds_.find(tag);
  if (it == tagIds_.end()) return nullptr;
  for (const auto& object : objects_) {
    if (object && object->tagId_ == it->second && object->activeInHierarchy_ && !object->destroying_ &&
        accept(*object)) {
      return object.get();
    }
  }
  return nullptr;
}

}  // namespace furtif
