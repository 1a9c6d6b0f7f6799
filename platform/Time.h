// Game time of one World. Frame delta is real time (capped) times the time scale; during a
// physics step `delta()` is the fixed step instead.
#pragma once

namespace furtif {

class Time {
 public:
  static constexpr float fixedDelta = 0.02f;
  static constexpr float maxFrameDelta = 1.0f / 3.0f;

  float delta() const { return inFixedStep_ ? fixedDelta : delta_; }
  float unscaledDelta() const { return unscaledDelta_; }
  // Scaled seconds since the world started.
  float sinceStart() const { return sinceStart_; }
  float unscaledSinceStart() const { return unscaledSinceStart_; }
  float timeScale() const { return timeScale_; }
  // Negative values are taken as 0.
  void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
  long long frameCount() const { return frameCount_; }

 private:
  friend class World;

  float delta_ = 0.0f;
  float unscaledDelta_ = 0.0f;
  float sinceStart_ = 0.0f;
  float unscaledSinceStart_ = 0.0f;
  float timeScale_ = 1.0f;
  long long frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace furtif
