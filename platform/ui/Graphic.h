// What UI images and text labels share: a colour and a fade.
//
// The fade is a separate alpha multiplier (what is drawn is colour × (1, 1, 1, fade alpha)),
// so a fade never loses the colour's own alpha. Fades run on unscaled time by default, so
// they go on while the game is paused.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

class Graphic : public Component {
 public:
  Color color{1.0f};
  // Whether this graphic catches taps in the front end's hit tests; false lets them through.
  bool raycastTarget = true;

  // Fade alpha in [0, 1], 1 until a fade says otherwise.
  float fadeAlpha() const { return fadeAlpha_; }
  // The colour to draw: colour with its alpha multiplied by the fade alpha.
  Color drawnColor() const { return {color.r, color.g, color.b, color.a * fadeAlpha_}; }

  // Fades from the current fade alpha to `targetAlpha` (clamped to [0, 1]) over
  // `durationSeconds`, replacing any fade in progress; 0 or less jumps there at once. The UI
  // service advances fades after the frame's tweens.
  void CrossFadeAlpha(float targetAlpha, float durationSeconds, bool ignoreTimeScale = true);
  bool fading() const { return fading_; }

  // One step of the fade; called by the UI service with the frame's deltas.
  void advanceFade(float scaledDelta, float unscaledDelta);

 protected:
  // Fields every graphic shows in scene files and dumps.
  template <class T>
  static void reflectGraphic(Reflector<T>& r) {
    r.field("color", &Graphic::color);
    r.field("raycastTarget", &Graphic::raycastTarget);
    r.state("fadeAlpha", &Graphic::fadeAlpha_);
  }

 private:
  float fadeAlpha_ = 1.0f;
  float fadeFrom_ = 1.0f;
  float fadeTo_ = 1.0f;
  float fadeDuration_ = 0.0f;
  float fadeElapsed_ = 0.0f;
  bool fadeUnscaled_ = true;
  bool fading_ = false;
};

}  // namespace furtif
