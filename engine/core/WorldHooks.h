// The World's engine-only calls: event delivery for the physics service and creation batches
// for loaders. Kept out of the game-facing World interface, where a component calling them from
// its own frame step would run life-cycle calls out of order.
#pragma once

#include "platform/World.h"

namespace furtif {

class WorldHooks {
 public:
  static void beginCreationBatch(World& world) { world.beginCreationBatch(); }
  static void endCreationBatch(World& world) { world.endCreationBatch(); }
  static void sendCollisionEnter(World& world, GameObject& target, const Collision& collision) {
    world.sendCollisionEnter(target, collision);
  }
  static void sendTriggerEnter(World& world, GameObject& target, Collider& other) {
    world.sendTriggerEnter(target, other);
  }
  // The physics watches the transforms its colliders sit on (one watcher per transform).
  static void watchPose(Transform& transform, PoseWatcher* watcher) {
    transform.poseWatcher_ = watcher;
    transform.poseNotified_ = false;
  }
  static void notifyPose(Transform& transform) { transform.notifyWatcher(); }
  // Taken: the next change notifies again.
  static void takePoseChange(Transform& transform) { transform.poseNotified_ = false; }
};

}  // namespace furtif
