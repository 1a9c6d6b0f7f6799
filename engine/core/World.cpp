/*
 * Owns the objects, services, timers and current scene of a running game, and drives them frame by
 * frame. A step advances time, then runs fixed steps, starts, updates, delayed calls and late
 * service work, and finally carries out queued destructions and scene changes. Creation inside a
 * batch holds back the awake and enable hooks until the outermost batch ends. Destruction empties
 * slots in the object and component lists, and compaction closes the gaps later, so loops by index
 * stay valid while hooks run. One flag marks game code as running and makes the immediate
 * operations refuse.
 */
#include "platform/World.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "engine/scene/SceneLoader.h"
#include "platform/Component.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"

namespace furtif {

// Waits in calls_ until scaled time reaches due, so a time scale of 0 holds it back. The target is
// a Ref, tested again before the call, since the component may be gone by then.
struct World::DelayedCall {
  Ref<Component> target;
  const OperationInfo* operation;
  std::string method;
  double due;  // scaled seconds since start
  // Grows with each scheduled call and decides the order of calls due at the same moment.
  std::uint64_t serial;
};

struct World::DelayedDestroy {
  Ref<GameObject> target;
  // -1 marks a request without delay, which is due at the next end of frame.
  double due;
};

// Leads from originals to their copies. What is not in the cloned tree maps to itself, so a copy
// keeps pointing at the same outside objects.
struct World::CloneMap final : RefRemap {
  std::unordered_map<const GameObject*, GameObject*> objects;
  std::unordered_map<const Component*, Component*> components;

  GameObject* mapObject(GameObject* original) const override {
    auto it = objects.find(original);
    return it == objects.end() ? original : it->second;
  }
  Component* mapComponent(Component* original) const override {
    auto it = components.find(original);
    return it == components.end() ? original : it->second;
  }
};

World::World(WorldOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      log_(options_.logEcho),
      prefs_(options_.preferences),
      buildList_(options_.buildList) {
  if (!prefs_) throw std::invalid_argument("World needs a preferences store");
  // Interned before any other tag, so it gets id 0.
  internTag("Untagged");
  auto registrations = serviceRegistrations();
  // Stable, so services of equal order are created in the order they were registered.
  std::stable_sort(registrations.begin(), registrations.end(),
                   [](const auto& a, const auto& b) { return a.order < b.order; });
  for (const auto& registration : registrations) {
    services_.push_back(registration.create(*this));
    // Entered right after creation, so the constructor of a later service can already look up the
    // earlier ones.
    servicesByType_[registration.interface] = services_.back().get();
  }
}

World::~World() {
  // Components may still reach services while they are torn down.
  clearScene();
}

WorldService& World::serviceFor(std::type_index type) const {
  auto it = servicesByType_.find(type);
  if (it == servicesByType_.end()) {
    throw std::logic_error(std::string("no service registered for ") + type.name());
  }
  return *it->second;
}

std::uint32_t World::internTag(std::string_view tag) {
  auto it = tagIds_.find(tag);
  if (it != tagIds_.end()) return it->second;
  // The id is the tag's index in tags_, so the same text gives the same id each time.
  const auto id = static_cast<std::uint32_t>(tags_.size());
  tags_.emplace_back(tag);
  tagIds_.emplace(tags_.back(), id);
  return id;
}

// ---- Objects -----------------------------------------------------------------------------

GameObject& World::newObject(std::string name, Transform* parent, bool isTemplate) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& created = *object;
  created.serial_ = nextSerial_++;
  created.slot_ = objects_.size();
  // Children of a template are templates too, which keeps the whole tree out of objects() and
  // roots().
  created.isTemplate_ = isTemplate || (parent && parent->gameObject().isTemplate());
  objects_.push_back(std::move(object));
  if (parent) {
    // Linked directly rather than through setParent: the object has no components yet and its
    // active state is set just below.
    created.transform_.parent_ = parent;
    parent->children_.push_back(&created.transform_);
  }
  const bool parentActive = parent ? parent->gameObject().activeInHierarchy() : true;
  // A template is never active here, so components added to it are not awoken.
  created.activeInHierarchy_ = parentActive && created.activeSelf_ && !created.isTemplate_;
  return created;
}

GameObject& World::createObject(std::string name, Transform* parent) {
  return newObject(std::move(name), parent, false);
}

GameObject& World::createTemplate(std::string name) { return newObject(std::move(name), nullptr, true); }

// Copies the tree from the top down and records each pair in the map. Registered fields are not
// copied here, because a reference may lead to an object further on that has no copy yet.
GameObject& World::cloneTree(const GameObject& original, Transform* parent, CloneMap& map) {
  GameObject& copy = newObject(original.name(), parent, false);
  map.objects[&original] = &copy;
  copy.tagId_ = original.tagId_;
  copy.layer_ = original.layer_;
  copy.transform_.localPosition_ = original.transform_.localPosition_;
  copy.transform_.localRotation_ = original.transform_.localRotation_;
  copy.transform_.localScale_ = original.transform_.localScale_;
  // The local values were written past the setters, so the cached world matrix must be marked
  // stale by hand.
  copy.transform_.markDirty();
  if (!original.activeSelf_) copy.setActive(false);
  for (const auto& component : original.components_) {
    if (!component->alive()) continue;
    // Runs inside instantiate's batch, so the new component does not awake before its enabled flag
    // and fields are copied.
    Component& added = copy.addComponent(component->type());
    added.enabled_ = component->enabled_;
    map.components[component.get()] = &added;
  }
  for (const Transform* child : original.transform_.children()) {
    cloneTree(child->gameObject(), &copy.transform_, map);
  }
  return copy;
}

GameObject& World::instantiate(const GameObject& original, Transform* parent) {
  beginCreationBatch();
  CloneMap map;
  GameObject* copy = nullptr;
  try {
    copy = &cloneTree(original, parent, map);
    // Second pass, with the map complete: a field of the first object that refers to the last one
    // now finds its copy.
    for (const auto& [from, to] : map.components) {
      for (const FieldInfo& field : from->type().fields()) {
        if (field.copy) field.copy(*from, *to, map);
      }
    }
  } catch (...) {
    // The batch must close on failure too, or the depth would stay raised and hold back the hooks
    // of everything created later.
    endCreationBatch();
    throw;
  }
  endCreationBatch();
  return *copy;
}

GameObject& World::instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                               Transform* parent) {
  // The inner instantiate opens a second level, so its end runs no hooks; awake first runs after
  // position and rotation are set.
  beginCreationBatch();
  GameObject* copy = nullptr;
  try {
    copy = &instantiate(original, parent);
    copy->transform().setPosition(position);
    copy->transform().setRotation(rotation);
  } catch (...) {
    endCreationBatch();
    throw;
  }
  endCreationBatch();
  return *copy;
}

void World::destroy(GameObject& object, float delaySeconds) {
  const double due = time_.sinceStart_ + std::max(0.0f, delaySeconds);
  // Only queued, so the object stays usable until the end of the frame. Zero and negative delays
  // both store -1.
  pendingDestroys_.push_back({refTo(&object), delaySeconds > 0.0f ? due : -1.0});
}

void World::destroy(Component& component) { pendingComponentDestroys_.push_back(refTo(&component)); }

// Compaction moves entries, which would upset the index loops of a running frame, so the call is
// refused there.
void World::destroyImmediate(GameObject& object) {
  if (inFrame_) {
    log_.error("destroyImmediate(" + quoteText(object.path()) +
               ") refused inside a frame: use destroy, which removes it at the end of the frame");
    return;
  }
  destroyNow(object);
  compact();
}

void World::destroyNow(GameObject& object) {
  // The flag is set before any hook runs, so an onDestroy that leads back to this object returns
  // here instead of starting over.
  if (!object.alive() || object.destroying_) return;
  object.destroying_ = true;
  for (const auto& component : object.components_) {
    Component& c = *component;
    // A component that never awoke gets no closing hooks; one that is enabled on an active object
    // gets onDisable before onDestroy.
    if (!c.alive() || !c.awoken_) continue;
    if (c.enabled_ && object.activeInHierarchy_) c.onDisable();
    c.onDestroy();
  }
  // Children first in the list of the dead, so nothing keeps pointing at a freed parent.
  std::vector<Transform*> children = object.transform_.children();
  // Walks a copy of the list, because each call erases the child from this transform's children_.
  for (Transform* child : children) destroyNow(child->gameObject());
  cancelCallsOf(object);
  if (Transform* parent = object.transform_.parent_) {
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &object.transform_), siblings.end());
    object.transform_.parent_ = nullptr;
  }
  // Must precede the reset below, which frees the components while components_ and stepped_ would
  // still point to them.
  for (const auto& component : object.components_) forgetComponent(*component);
  // Frees the object, so the reference is dead after this line. The slot stays as null, and the
  // other objects keep their slot numbers until compact().
  objects_[object.slot_].reset();
  needsCompaction_ = true;
}

void World::destroyComponentNow(Component& component) {
  if (!component.alive()) return;
  GameObject& owner = component.gameObject();
  if (component.awoken_) {
    if (component.enabled_ && owner.activeInHierarchy_) component.onDisable();
    component.onDestroy();
  }
  // Reads the component's slot numbers, so it has to come before the erase that frees the
  // component.
  forgetComponent(component);
  auto& list = owner.components_;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; }),
             list.end());
  needsCompaction_ = true;
}

void World::forgetComponent(Component& component) {
  components_[component.slot_] = nullptr;
  if (component.steppedSlot_ != Component::notStepped) stepped_[component.steppedSlot_] = nullptr;
}

// Closes the gaps and renumbers the slots: with A, null, C, the slot of C goes from 2 to 1. It
// must not run while a loop walks these lists by index.
void World::compact() {
  if (!needsCompaction_) return;
  objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
  for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
  components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
  stepped_.erase(std::remove(stepped_.begin(), stepped_.end(), nullptr), stepped_.end());
  for (std::size_t i = 0; i < stepped_.size(); ++i) stepped_[i]->steppedSlot_ = i;
  needsCompaction_ = false;
}

GameObject* World::findWithTag(std::string_view tag) const {
  return findWithTag(tag, [](GameObject&) { return true; });
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> found;
  auto it = tagIds_.find(tag);
  // An unknown tag returns an empty list and is not interned by the search.
  if (it == tagIds_.end()) return found;
  for (const auto& object : objects_) {
    if (object && object->tagId_ == it->second && object->activeInHierarchy_ && !object->destroying_) {
      found.push_back(object.get());
    }
  }
  return found;
}

namespace {

// "Name" or "Name[i]": the i-th (from 0) sibling called Name.
GameObject* matchSegment(std::string_view segment, const std::vector<GameObject*>& candidates) {
  std::size_t wanted = 0;
  std::string_view name = segment;
  if (!segment.empty() && segment.back() == ']') {
    const auto open = segment.rfind('[');
    if (open != std::string_view::npos) {
      const auto digits = segment.substr(open + 1, segment.size() - open - 2);
      // "Coin[2]" becomes the name "Coin" with wanted 2, the third match. In "Coin[]" there are no
      // digits, so the brackets count as part of the name.
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), wanted);
      if (!digits.empty() && end == digits.data() + digits.size()) {
        // An index past any count of siblings matches none.
        if (error != std::errc{}) return nullptr;
        name = segment.substr(0, open);
      }
    }
  }
  std::size_t seen = 0;
  for (GameObject* candidate : candidates) {
    if (candidate->name() != name) continue;
    if (seen++ == wanted) return candidate;
  }
  return nullptr;
}

// Goes down one level per segment: "A/B[1]" finds A among the given objects, then the second B
// among its children. A segment without a match ends the search with null.
GameObject* findPath(std::string_view path, std::vector<GameObject*> level) {
  GameObject* current = nullptr;
  while (true) {
    const auto slash = path.find('/');
    current = matchSegment(path.substr(0, slash), level);
    if (!current || slash == std::string_view::npos) return current;
    path.remove_prefix(slash + 1);
    level.clear();
    for (Transform* child : current->transform().children()) level.push_back(&child->gameObject());
  }
}

}  // namespace

GameObject* World::find(std::string_view path) const { return path.empty() ? nullptr : findPath(path, roots()); }

GameObject* World::findTemplate(std::string_view name) const {
  return name.empty() ? nullptr : findPath(name, templates());
}

std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> result;
  for (const auto& object : objects_) {
    if (object && !object->isTemplate_ && !object->transform_.parent_) result.push_back(object.get());
  }
  return result;
}

std::vector<GameObject*> World::objects() const {
  std::vector<GameObject*> result;
  for (const auto& object : objects_) {
    if (object && !object->isTemplate_) result.push_back(object.get());
  }
  return result;
}

std::vector<GameObject*> World::templates() const {
  std::vector<GameObject*> result;
  for (const auto& object : objects_) {
    if (object && object->isTemplate_ && !object->transform_.parent_) result.push_back(object.get());
  }
  return result;
}

// ---- Component life cycle ------------------------------------------------------------------

void World::beginCreationBatch() {
  // Only the outermost batch notes where the new components begin. That index holds because
  // destruction nulls slots without moving entries.
  if (creationBatchDepth_++ == 0) creationBatchStart_ = components_.size();
}

void World::endCreationBatch() {
  if (--creationBatchDepth_ > 0) return;
  // Index loop: creation hooks may add components, which then get theirs at once.
  for (std::size_t i = creationBatchStart_; i < components_.size(); ++i) {
    Component* c = components_[i];
    // Null if an earlier hook destroyed it. Components on inactive objects are passed over and
    // awake when the object is first activated.
    if (c && c->owner_->activeInHierarchy_) callAwakeAndEnable(*c);
  }
}

// awake runs once in a component's life, onEnable on every activation. The state is read again in
// between, since awake may have disabled the component or its object.
void World::callAwakeAndEnable(Component& component) {
  if (!component.awoken_) {
    component.awoken_ = true;
    component.awake();
  }
  if (component.alive() && component.enabled_ && component.owner_->activeInHierarchy_) {
    component.onEnable();
    // Nothing to start: the frame never walks it.
    if (component.steppedSlot_ == Component::notStepped) component.started_ = true;
  }
}

void World::componentAdded(Component& component) {
  // runStarts compares this with the current frame: a component made during frame 5 starts in
  // frame 6 at the earliest.
  component.createdFrame_ = static_cast<std::uint64_t>(time_.frameCount_);
  component.slot_ = components_.size();
  components_.push_back(&component);
  if (component.hasFrameSteps()) {
    component.steppedSlot_ = stepped_.size();
    stepped_.push_back(&component);
  }
  // Inside a batch the hooks wait for endCreationBatch, which finds the component through
  // components_.
  if (creationBatchDepth_ == 0 && component.owner_->activeInHierarchy_) callAwakeAndEnable(component);
}

void World::componentEnabledChanged(Component& component) {
  // Inside a batch, or before awake, no hook is due: callAwakeAndEnable reads the flag when the
  // time comes.
  if (creationBatchDepth_ > 0 || !component.awoken_ || !component.owner_->activeInHierarchy_) return;
  if (component.enabled_) {
    component.onEnable();
  } else {
    component.onDisable();
  }
}

void World::activationChanged(GameObject& object, bool active) {
  if (creationBatchDepth_ > 0 || object.destroying_) return;
  const std::size_t count = object.components_.size();
  // The count is fixed up front because components added by a hook get their own hooks on being
  // added; the second bound covers a list that has shrunk.
  for (std::size_t i = 0; i < count && i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (!c.alive()) continue;
    if (active) {
      callAwakeAndEnable(c);
    } else if (c.awoken_ && c.enabled_) {
      c.onDisable();
    }
  }
}

void World::transformReparented(GameObject& object) {
  const Transform* parent = object.transform_.parent_;
  // Without a parent the object counts as having an active one, unless it is a template.
  object.refreshActiveInHierarchy(parent ? parent->gameObject().activeInHierarchy_ : !object.isTemplate_);
}

void World::sendCollisionEnter(GameObject& target, const Collision& collision) {
  if (!target.activeInHierarchy_) return;
  Ref<GameObject> guard = refTo(&target);
  // A hook may destroy the target, so the guard is tested before the list is touched again. The
  // size is read afresh, so components added meanwhile are told too.
  for (std::size_t i = 0; guard && i < target.components_.size(); ++i) {
    Component& c = *target.components_[i];
    if (c.alive() && c.awoken_) c.onCollisionEnter(collision);
  }
}

void World::sendTriggerEnter(GameObject& target, Collider& other) {
  if (!target.activeInHierarchy_) return;
  Ref<GameObject> guard = refTo(&target);
  for (std::size_t i = 0; guard && i < target.components_.size(); ++i) {
    Component& c = *target.components_[i];
    if (c.alive() && c.awoken_) c.onTriggerEnter(other);
  }
}

void World::drawGizmos(DebugDraw& draw) {
  // onDrawGizmos must not add components: that grows components_ while this loop holds iterators
  // into it.
  for (Component* c : components_) {
    if (c && c->awoken_ && c->isActiveAndEnabled()) c->onDrawGizmos(draw);
  }
}

// ---- Delayed calls -------------------------------------------------------------------------

void World::scheduleCall(Component& target, std::string_view method, float delaySeconds) {
  // Looked up now rather than when due, so a wrong name is logged at the place that asked for it.
  const OperationInfo* op = target.type().findOperation(method);
  if (!op) {
    log_.error("no operation " + quoteText(std::string(method)) + " on " + target.type().name() + " to call later");
    return;
  }
  calls_.push_back({refTo(&target), op, std::string(method),
                    time_.sinceStart_ + static_cast<double>(std::max(0.0f, delaySeconds)), nextCallSerial_++});
}

void World::cancelCalls(const Component& target, std::string_view method) {
  std::erase_if(calls_, [&](const DelayedCall& call) {
    // An empty method name cancels every waiting call of the component.
    return call.target.raw() == &target && (method.empty() || call.method == method);
  });
}

void World::cancelCallsOf(const GameObject& object) {
  std::erase_if(calls_, [&](const DelayedCall& call) {
    // Also drops calls whose target is already gone; testing that first keeps gameObject() from
    // being asked of a dead component.
    return !call.target || &call.target.raw()->gameObject() == &object;
  });
}

bool World::hasCall(const Component& target, std::string_view method) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const DelayedCall& call) {
    return call.target.raw() == &target && call.target && (method.empty() || call.method == method);
  });
}

void World::runDelayedCalls() {
  std::vector<DelayedCall> due;
  const double now = time_.sinceStart_;
  // Later calls stay in calls_, and due ones move to their own list. A call scheduled by one of
  // them goes to calls_ without disturbing the loop and waits for the next frame, even with no
  // delay.
  auto split = std::stable_partition(calls_.begin(), calls_.end(), [&](const DelayedCall& c) { return c.due > now; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(calls_.end()));
  calls_.erase(split, calls_.end());
  std::sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
    // Two calls both due at 2.0 with serials 7 and 8 run in that order, the one scheduled first.
    return a.due != b.due ? a.due < b.due : a.serial < b.serial;
  });
  for (DelayedCall& call : due) {
    // An earlier call in this same loop may have removed the target, so it is fetched just before
    // use.
    if (Component* target = call.target.get()) call.operation->call(*target, 0);
  }
}

// ---- Scenes --------------------------------------------------------------------------------

std::optional<int> World::sceneIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < buildList_.size(); ++i) {
    if (buildList_[i].name == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

void World::loadScene(int index) {
  if (index < 0 || index >= static_cast<int>(buildList_.size())) {
    log_.error("cannot load scene " + std::to_string(index) + ": the build list has " +
               std::to_string(buildList_.size()) + " scenes");
    return;
  }
  // Only noted here; endFrame does the loading. A later request in the same frame replaces this
  // one.
  pendingSceneLoad_ = index;
}

void World::loadScene(std::string_view name) {
  if (auto index = sceneIndexOf(name)) {
    pendingSceneLoad_ = *index;
  } else {
    log_.error("cannot load scene " + quoteText(std::string(name)) + ": it is not in the build list");
  }
}

void World::reloadScene() {
  // A scene from the build list is loaded again by its index. One loaded by file with a negative
  // index has only its path, so a flag asks endFrame to use that.
  if (sceneIndex_ >= 0) {
    loadScene(sceneIndex_);
  } else if (!sceneFile_.empty()) {
    pendingReload_ = true;
  } else {
    log_.error("cannot reload the scene: none was loaded");
  }
}

namespace {

// Marks game code as running for as long as it lives, exceptions included.
class GameCodeRunning {
 public:
  explicit GameCodeRunning(bool& flag) : flag_(flag) { flag_ = true; }
  // Clears the flag instead of restoring it, so a guard may be made only while the flag is false;
  // callers test inFrame_ first.
  ~GameCodeRunning() { flag_ = false; }
  GameCodeRunning(const GameCodeRunning&) = delete;
  GameCodeRunning& operator=(const GameCodeRunning&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void World::loadSceneNow(int index) {
  if (inFrame_) {
    log_.error("loadSceneNow(" + std::to_string(index) +
               ") refused inside a frame: use loadScene, which loads at the end of the frame");
    return;
  }
  // Loading runs awake and other hooks, so it counts as a frame: step and destroyImmediate called
  // from them are refused.
  GameCodeRunning running(inFrame_);
  replaceSceneByIndex(index);
}

void World::loadSceneFileNow(const std::filesystem::path& file, int index) {
  if (inFrame_) {
    log_.error("loadSceneFileNow(" + quoteText(file.string()) +
               ") refused inside a frame: use loadScene or reloadScene, which load at the end of the frame");
    return;
  }
  GameCodeRunning running(inFrame_);
  replaceScene(file, index);
}

std::filesystem::path World::assetsFolderFor(const std::filesystem::path& sceneFile) const {
  return options_.assets.empty() ? sceneFile.parent_path().parent_path() : options_.assets;
}

void World::replaceSceneByIndex(int index) {
  if (index < 0 || index >= static_cast<int>(buildList_.size())) {
    throw std::out_of_range("scene " + std::to_string(index) + " is not in the build list");
  }
  replaceScene(buildList_[index].file, index);
  // Replaces the file stem that replaceScene has set, so hooks that run during the load still see
  // the stem.
  sceneName_ = buildList_[index].name;
}

void World::replaceScene(const std::filesystem::path& file, int index) {
  // A scene change is where a player may stop: what the last scene wrote goes to disk now.
  if (prefs_) prefs_->flushSoon();
  // The old objects go while the services still have the old scene's settings; those are reset
  // only afterwards.
  clearScene();
  for (auto& service : services_) service->resetSettings();
  // Set before loading, so hooks that run during the load already read the new scene's index, name
  // and file.
  sceneIndex_ = index;
  sceneName_ = file.stem().string();
  sceneFile_ = file;
  // Holds every awake until the whole scene exists, so an awake can find objects that come later
  // in the file.
  beginCreationBatch();
  ScenePlaces places;
  try {
    places = loadSceneInto(*this, file);
  } catch (...) {
    // Whatever was half made goes before anything runs on it.
    creationBatchDepth_ = 0;
    // The batch is never ended on this way out, so components still waiting for it do not awake,
    // and destroyNow runs no hooks on them.
    clearScene();
    throw;
  }
  // Hooks run before the services hear that the scene is loaded, so objects created in awake are
  // there by then.
  endCreationBatch();
  try {
    for (auto& service : services_) service->sceneLoaded();
  } catch (const ComponentError& e) {
    // A service refused a component (a collider beyond the bake's bounds): bad scene data.
    auto it = places.find(&e.component());
    const ScenePlace place = it != places.end() ? it->second
                                                : ScenePlace{file, "object " + quoteText(e.component().gameObject().path())};
    // Place and message are copied before clearScene destroys the component that the error refers
    // to.
    const std::string fault = e.what();
    clearScene();
    throw SceneError(place.file, place.where, fault);
  }
}

void World::clearScene() {
  // Services are told first, while the scene's objects still exist.
  for (auto& service : services_) service->sceneUnloading();
  for (GameObject* root : roots()) destroyNow(*root);
  for (GameObject* root : templates()) destroyNow(*root);
  // The queues are emptied after the destruction, so whatever onDestroy hooks scheduled or
  // requested does not reach the next scene.
  calls_.clear();
  pendingDestroys_.clear();
  pendingComponentDestroys_.clear();
  pendingSceneLoad_.reset();
  pendingReload_ = false;
  needsCompaction_ = true;
  compact();
}

// ---- The frame -----------------------------------------------------------------------------

void World::step(float realDelta) {
  if (inFrame_) {
    log_.error("step refused inside a frame or a scene load");
    return;
  }
  GameCodeRunning running(inFrame_);
  // Counted before any hook runs, so components left from earlier frames have a lower
  // createdFrame_ and may start in this one.
  ++time_.frameCount_;
  advanceTime(realDelta);
  for (auto& service : services_) service->beginFrame();
  // Comes before runStarts, so a component gets its first update in the frame it starts but its
  // first fixedUpdate in the frame after.
  runFixedSteps();
  runStarts();
  runUpdates();
  runDelayedCalls();
  for (auto& service : services_) service->lateFrame();
  endFrame();
}

void World::advanceTime(float realDelta) {
  // A negative delta counts as 0 and a long pause is cut to maxFrameDelta. NaN would pass through
  // clamp, so non-finite values become 0 first.
  const float unscaled = std::isfinite(realDelta) ? std::clamp(realDelta, 0.0f, options_.maxFrameDelta) : 0.0f;
  time_.unscaledDelta_ = unscaled;
  time_.delta_ = unscaled * time_.timeScale_;
  time_.sinceStart_ += time_.delta_;
  time_.unscaledSinceStart_ += unscaled;
}

void World::runFixedSteps() {
  // The remainder carries over: with a fixed delta of 0.02, a frame of 0.05 runs two steps and
  // leaves 0.01.
  fixedAccumulator_ += time_.delta_;
  // A little slack so that 0.02 + 0.02 + ... in floats does not skip a step.
  constexpr double slack = 1e-7;
  for (int steps = 0; fixedAccumulator_ + slack >= Time::fixedDelta; ++steps) {
    // Once the allowed steps are used up, the time still owed is dropped, so a slow frame does not
    // load the next ones with more and more steps.
    if (steps == options_.maxFixedStepsPerFrame) {
      fixedAccumulator_ = 0.0;
      break;
    }
    fixedAccumulator_ -= Time::fixedDelta;
    time_.inFixedStep_ = true;
    // Components added by a hook wait for the next pass. Indexing stays valid when such an
    // addition reallocates stepped_, where an iterator would not.
    const std::size_t count = stepped_.size();
    for (std::size_t i = 0; i < count; ++i) {
      Component* c = stepped_[i];
      if (c && c->started_ && c->isActiveAndEnabled()) c->fixedUpdate();
    }
    // Physics runs after all fixedUpdate calls of the step and with inFixedStep_ still set, so
    // hooks it triggers count as part of the step.
    for (auto& service : services_) service->physicsStep(Time::fixedDelta);
    time_.inFixedStep_ = false;
  }
}

void World::runStarts() {
  const auto frame = static_cast<std::uint64_t>(time_.frameCount_);
  const std::size_t count = stepped_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = stepped_[i];
    // A disabled or inactive component is passed over and tried again every frame until it can
    // start.
    if (c && !c->started_ && c->awoken_ && c->createdFrame_ < frame && c->isActiveAndEnabled()) {
      // Set before the call, so start is not repeated if it throws.
      c->started_ = true;
      c->start();
    }
  }
}

void World::runUpdates() {
  const std::size_t count = stepped_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = stepped_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->update();
  }
}

void World::endFrame() {
  const double now = time_.sinceStart_;
  // Destructions requested while destroying (onDestroy hooks) wait for the next frame.
  std::vector<DelayedDestroy> requests;
  requests.swap(pendingDestroys_);
  for (DelayedDestroy& request : requests) {
    if (!request.target) continue;
    if (request.due <= now) {
      destroyNow(*request.target);
    } else {
      // Not due yet, so it goes back on the live list, along with requests made by hooks in this
      // loop.
      pendingDestroys_.push_back(std::move(request));
    }
  }
  // Runs after the object requests, so components that went with their object give null here and
  // are skipped.
  std::vector<Ref<Component>> componentRequests;
  componentRequests.swap(pendingComponentDestroys_);
  for (auto& request : componentRequests) {
    if (Component* c = request.get()) destroyComponentNow(*c);
  }
  // Scene changes wait until the frame's loops are done. A requested index wins over a reload, and
  // clearScene then discards the reload flag.
  if (pendingSceneLoad_) {
    const int index = *pendingSceneLoad_;
    pendingSceneLoad_.reset();
    replaceSceneByIndex(index);
  } else if (pendingReload_) {
    pendingReload_ = false;
    // A copy, because replaceScene assigns to sceneFile_ while it still uses its argument. The
    // index -1 below lets a later reload take the file route again.
    const std::filesystem::path file = sceneFile_;
    replaceScene(file, -1);
  }
  compact();
}

}  // namespace furtif
