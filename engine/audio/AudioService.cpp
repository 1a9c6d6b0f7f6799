// The engine's audio service: it keeps plays, it does not make sound. The front end drains
// the pending plays each frame; with nobody draining, the pending list stops at a bound.
#include <algorithm>
#include <cmath>

#include "platform/Audio.h"
#include "platform/World.h"

namespace furtif {

namespace {

class AudioService final : public Audio {
 public:
  using Audio::Audio;

  void playClipAtPoint(std::string_view clip, Vector3 position, float volume) override {
    if (clip.empty()) return;
    const float level = clampedVolume(volume);
    ClipPlay play{std::string(clip), position, level, world().time().frameCount()};
    history_.push_back(play);
    while (history_.size() > historyLimit) history_.pop_front();
    // Bounded so that a run with nobody draining cannot grow without end.
    if (pending_.size() < pendingLimit) pending_.push_back(std::move(play));
  }

  const std::deque<ClipPlay>& recentPlays() const override { return history_; }

  std::vector<ClipPlay> takePending() override {
    std::vector<ClipPlay> taken;
    taken.swap(pending_);
    return taken;
  }

  void setAmbient(std::string_view clip, float volume) override {
    ambient_ = clip.empty() ? AmbientLoop{} : AmbientLoop{std::string(clip), clampedVolume(volume)};
  }

  const AmbientLoop& ambient() const override { return ambient_; }

  void sceneUnloading() override {
    pending_.clear();
    ambient_ = {};
  }

 private:
  static constexpr std::size_t pendingLimit = 256;

  static float clampedVolume(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

  std::deque<ClipPlay> history_;
  std::vector<ClipPlay> pending_;
  AmbientLoop ambient_;
};

}  // namespace

FURTIF_SERVICE(AudioService, Audio, 600)

}  // namespace furtif
