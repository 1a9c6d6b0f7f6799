/*
 * Fades a graphic's alpha linearly over time, with UiSystem advancing it each frame until it ends.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "engine/ui/UiSystem.h"
#include "platform/World.h"

namespace furtif {

void Graphic::CrossFadeAlpha(float targetAlpha, float durationSeconds, bool ignoreTimeScale) {
  fadeTo_ = std::clamp(targetAlpha, 0.0f, 1.0f);
  // Written as a negation so that NaN also takes the immediate path, along with zero and negative
  // durations.
  if (!(durationSeconds > 0.0f)) {
    fadeAlpha_ = fadeTo_;
    fading_ = false;
    return;
  }
  // Starting from the current alpha lets a new fade interrupt another without a jump.
  fadeFrom_ = fadeAlpha_;
  fadeDuration_ = durationSeconds;
  fadeElapsed_ = 0.0f;
  fadeUnscaled_ = ignoreTimeScale;
  fading_ = true;
  world().service<UiSystem>().addFade(*this);
}

void Graphic::advanceFade(float scaledDelta, float unscaledDelta) {
  if (!fading_) return;
  fadeElapsed_ += fadeUnscaled_ ? unscaledDelta : scaledDelta;
  const float t = std::min(fadeElapsed_ / fadeDuration_, 1.0f);
  fadeAlpha_ = fadeFrom_ + (fadeTo_ - fadeFrom_) * t;
  if (t >= 1.0f) {
    fadeAlpha_ = fadeTo_;
    fading_ = false;
  }
}

}  // namespace furtif
