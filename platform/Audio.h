// One-shot sounds at a world position, and one background loop per scene. Clips are known by
// name ("gunshot" plays sounds/gunshot.wav); the list of clips that ship is in docs/front-end.md.
//
// Headless runs only remember the latest plays (tests read them); the desktop front end
// drains every play once per frame and mixes it, panned and attenuated from the main camera.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/WorldService.h"

namespace furtif {

// The scene's background loop: heard the same everywhere, repeated without end.
struct AmbientLoop {
  std::string clip;     // empty: silence
  float volume = 0.0f;  // 0..1
};

struct ClipPlay {
  std::string clip;
  Vector3 position{0.0f};
  float volume = 1.0f;  // 0..1
  long long frame = 0;  // frame count when it was asked for
};

class Audio : public WorldService {
 public:
  using WorldService::WorldService;

  // Plays `clip` once at `position`; any number may overlap. `volume` is clamped to [0, 1].
  // An empty name plays nothing.
  virtual void playClipAtPoint(std::string_view clip, Vector3 position, float volume = 1.0f) = 0;

  // The latest plays, oldest first; at most `historyLimit` are kept.
  virtual const std::deque<ClipPlay>& recentPlays() const = 0;
  static constexpr std::size_t historyLimit = 64;

  // The plays asked for since the last call: the front end mixes them.
  virtual std::vector<ClipPlay> takePending() = 0;

  // Replaces the background loop; an empty name stops it. `volume` is clamped to [0, 1]. The
  // loop stops when the scene unloads.
  virtual void setAmbient(std::string_view clip, float volume) = 0;
  virtual const AmbientLoop& ambient() const = 0;
};

}  // namespace furtif
