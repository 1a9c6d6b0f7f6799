// Poses character models from their Animator parameters, procedurally: there are no skeletons.
//
// Everything under an object with an Animator is the model. Its pose is a transform in the
// animator object's own space, applied on top of the scene's transforms when drawing:
//   "Speed"      a walking bob and sway, faster and higher with speed;
//   "Attack"     on the rising edge, a forward strike then a small recoil;
//   "Dead"       the model tips onto its back and lies on the ground;
//   "WeaponType" the weapon the animator's controller holds for that value (registered by the
//                game, by weapon name), in front of the right hand; none when unregistered.
// Poses advance on scaled game time, so a paused game freezes them.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "front/ShapeLibrary.h"
#include "platform/Animator.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace furtif::front {

struct HeldWeapon {
  glm::mat4 local{1.0f};  // box of unit size in the animator's space, before the pose
  Color color{0.2f};
};

class ModelPoser {
 public:
  static constexpr float strikeSeconds = 0.3f;
  static constexpr float fallSeconds = 0.35f;

  // Call once per drawn frame, before any pose of that frame.
  void beginFrame(float scaledDelta);
  // The pose of `animator`'s model this frame (advanced on first use in a frame). `modelBounds`
  // is the model's extent in the animator object's space; it places the weapon and the fall.
  glm::mat4 pose(const Animator& animator, const Bounds& modelBounds);
  std::optional<HeldWeapon> weapon(const Animator& animator, const Bounds& modelBounds) const;
  // Forgets models that were not posed since the previous call.
  void endFrame();
  void clear() { states_.clear(); }
  std::size_t trackedModels() const { return states_.size(); }

 private:
  struct State {
    Ref<const Animator> animator;
    std::uint64_t frame = 0;
    float walkPhase = 0.0f;
    float strikeElapsed = -1.0f;  // < 0: no strike under way
    bool attackWasOn = false;
    float fall = 0.0f;  // 0 standing .. 1 lying
    glm::mat4 pose{1.0f};
  };

  void advance(State& state, const Animator& animator, float delta) const;
  static glm::mat4 compose(const State& state, const Animator& animator, const Bounds& modelBounds);

  std::unordered_map<const Animator*, State> states_;
  std::uint64_t frame_ = 0;
  float delta_ = 0.0f;
};

}  // namespace furtif::front
