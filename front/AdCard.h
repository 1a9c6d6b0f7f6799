// The local ad service's "video": a full-screen card with a countdown and a close control,
// drawn over the game while the game goes on (nothing waits for it). Closing it once the
// countdown has run out finishes the video; closing it earlier skips it. While it shows, every
// tap belongs to the card.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/ads/LocalAds.h"
#include "front/Batch2D.h"
#include "front/TextCache.h"
#include "platform/ui/Rect.h"

namespace furtif::front {

class AdCard {
 public:
  static constexpr float videoSeconds = 5.0f;

  // The presenter of the local ad service. `showFrame` is the frame the show was asked in.
  void show(const AdShowRequest& request, std::function<void(AdResult)> finish, long long showFrame);
  bool visible() const { return showing_.has_value(); }
  // Seconds of the video left; 0 once it may be closed as watched.
  float remaining() const;

  // Real (unscaled) seconds since the last frame.
  void advance(float seconds);
  // Taps: a tap that lifts on the close control closes the card. Both take every tap while
  // the card shows.
  bool down(Vector2 point, int width, int height);
  // Returns the result when this tap closed the card.
  std::optional<AdResult> up(Vector2 point, int width, int height);
  // Closes as the close control does (Escape, window closing).
  AdResult close();

  // The frame the current video was asked for.
  long long showFrame() const { return showing_ ? showing_->frame : 0; }

  void draw(Batch2D& batch, TextCache& text, int width, int height) const;
  static Rect closeRect(int width, int height);

 private:
  struct Showing {
    AdShowRequest request;
    std::function<void(AdResult)> finish;
    long long frame = 0;
    float elapsed = 0.0f;
  };
  std::optional<Showing> showing_;
  bool pressedClose_ = false;
};

}  // namespace furtif::front
