// What the readable-stealth aids share: their colours, and the two display options read from
// the preferences (platform/GameOptions.h) — the colour-blind cone palette and showing the
// marks. None of it changes a rule.
#pragma once

#include <cstdint>

#include "platform/GameOptions.h"
#include "platform/Math.h"
#include "platform/Preferences.h"

namespace furtif::readable {

// Yellow "?" in dark ink and red "!" in white: told apart by shape and by colour.
inline constexpr Color suspiciousBackdrop{1.0f, 0.82f, 0.15f, 1.0f};
inline constexpr Color suspiciousInk{0.1f, 0.1f, 0.1f, 1.0f};
inline constexpr Color alarmedBackdrop{0.92f, 0.16f, 0.1f, 1.0f};
inline constexpr Color alarmedInk{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color markRim{0.08f, 0.08f, 0.08f, 1.0f};
// Where an inspecting guard is heading.
inline constexpr Color lastKnown{1.0f, 0.82f, 0.2f, 0.6f};
// A noise ring's rim and its faint inside, at full strength (they fade with the ring's age).
inline constexpr Color noiseRim{1.0f, 1.0f, 1.0f, 0.75f};
inline constexpr Color noiseFill{1.0f, 1.0f, 1.0f, 0.1f};
// Cones for colour-blind players: blue idle, orange attacking (the attack cone's edge dashed as
// well, so that shape tells as much as colour).
inline constexpr Color colorBlindIdle{0.15f, 0.45f, 1.0f, 1.0f};
inline constexpr Color colorBlindAttack{1.0f, 0.55f, 0.05f, 1.0f};

struct DisplayOptions {
  bool colorBlind = false;
  bool showMarks = true;
};

// The display options as last read; read again only when the store has taken a write since,
// so a component may ask every frame (an options menu's change shows at once).
class DisplayOptionsWatch {
 public:
  const DisplayOptions& read(const Preferences& prefs) {
    if (!read_ || prefs.changes() != seenChanges_) {
      options_.colorBlind = options::flag(prefs, options::colorBlindKey, false);
      options_.showMarks = options::flag(prefs, options::showMarksKey, true);
      seenChanges_ = prefs.changes();
      read_ = true;
    }
    return options_;
  }

 private:
  DisplayOptions options_;
  std::uint64_t seenChanges_ = 0;
  bool read_ = false;
};

}  // namespace furtif::readable
