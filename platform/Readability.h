// What the display shows of what the guards know, beside the scene: the game's components tell
// it every frame (a guard's mark and where it is heading, whether its cone saw the player, the
// noise of a shot), and a renderer reads it. It changes no rule and nothing of the game reads it
// back; headless runs keep the frame's lists for tests.
//
// The display options that go with it are the preferences options::colorBlindKey (idle and
// attack cones blue and orange, the attack cone's edge dashed) and options::showMarksKey (marks
// over guards and their last-known markers; absent is shown), platform/GameOptions.h. They are
// read when a scene has loaded and again every `optionsPollFrames` frames, so a change in the
// options menu shows within half a second.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "platform/Math.h"
#include "platform/MeshRenderer.h"
#include "platform/WorldService.h"

namespace furtif {

// The mark over a guard: nothing, "?" (looking into something) or "!" (attacking).
enum class AwarenessMark { None, Suspicious, Alarmed };

struct Watcher {
  Vector3 position{0.0f};  // the guard; its mark stands over it
  AwarenessMark mark = AwarenessMark::None;
  // Where a suspicious guard is heading, shown as a small marker on the floor.
  std::optional<Vector3> lastKnown;
};

// A view cone drawn this frame as `mesh` (through Graphics): `sighted` when its guard saw the
// player this frame, whatever colour its material holds; `attackColor` is then drawn.
struct ConeState {
  std::shared_ptr<const Mesh> mesh;
  bool sighted = false;
  Color attackColor{0.0f};
};

// A shot heard out to `radius` around `position`.
struct Noise {
  Vector3 position{0.0f};
  float radius = 0.0f;
};

struct DisplayOptions {
  bool colorBlind = false;
  bool showMarks = true;
};

class Readability : public WorldService {
 public:
  using WorldService::WorldService;
  static constexpr int optionsPollFrames = 30;

  // This frame's reports; each list empties when the next frame begins.
  virtual void showWatcher(const Watcher& watcher) = 0;
  virtual void showCone(ConeState cone) = 0;
  // A radius of 0 or less is no noise.
  virtual void showNoise(Noise noise) = 0;

  virtual std::span<const Watcher> watchers() const = 0;
  virtual std::span<const ConeState> cones() const = 0;
  virtual std::span<const Noise> noises() const = 0;
  virtual DisplayOptions options() const = 0;
};

}  // namespace furtif
