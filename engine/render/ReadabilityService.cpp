// The engine's lists of what the display shows of the guards this frame, and the display
// options read from the preferences.
#include <vector>

#include "platform/GameOptions.h"
#include "platform/Preferences.h"
#include "platform/Readability.h"
#include "platform/World.h"

namespace furtif {

namespace {

// Collects what is shown during a frame and hands it out as spans over its own vectors, so a span
// is good until the next addition or clearing. The options are a kept copy, not read from the
// preferences on each call.
class ReadabilityService final : public Readability {
 public:
  using Readability::Readability;

  void showWatcher(const Watcher& watcher) override { watchers_.push_back(watcher); }
  void showCone(ConeState cone) override {
    // Dropped without a mesh, so readers of the list can count on one.
    if (cone.mesh) cones_.push_back(std::move(cone));
  }
  void showNoise(Noise noise) override {
    // Zero, negative and NaN radii all fail this test.
    if (noise.radius > 0.0f) noises_.push_back(noise);
  }

  std::span<const Watcher> watchers() const override { return watchers_; }
  std::span<const ConeState> cones() const override { return cones_; }
  std::span<const Noise> noises() const override { return noises_; }
  DisplayOptions options() const override { return options_; }

  void beginFrame() override {
    clear();
    // Counted before the test, so the first poll comes after optionsPollFrames frames; until then
    // the values are those sceneLoaded read.
    if (++frames_ % optionsPollFrames == 0) readOptions();
  }
  void sceneUnloading() override { clear(); }
  void sceneLoaded() override { readOptions(); }

 private:
  void clear() {
    watchers_.clear();
    cones_.clear();
    noises_.clear();
  }
  void readOptions() {
    const Preferences& prefs = world().prefs();
    options_.colorBlind = options::flag(prefs, options::colorBlindKey, false);
    options_.showMarks = options::flag(prefs, options::showMarksKey, true);
  }

  std::vector<Watcher> watchers_;
  std::vector<ConeState> cones_;
  std::vector<Noise> noises_;
  DisplayOptions options_;
  long long frames_ = 0;
};

}  // namespace

FURTIF_SERVICE(ReadabilityService, Readability, 660)

}  // namespace furtif
