// The options panel of the menu: volumes, the colour-blind palette, fullscreen, the level
// control layout, the readable-guard marks, and the keys of each action. Every change is
// written to the preferences at once (platform/GameOptions.h); the front end and the display
// components apply what is stored, so the options outlive the program.
//
// Remapping a key writes the action's name to "options.key.listen"; the front end takes the
// next key pressed for it and clears the request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Reflection.h"

namespace furtif {

class OptionsMenu : public Component {
 public:
  static void reflect(Reflector<OptionsMenu>& r);

  // Objects with a Text showing each value.
  Ref<GameObject> masterVolumeText;
  Ref<GameObject> effectsVolumeText;
  Ref<GameObject> colorBlindText;
  Ref<GameObject> fullscreenText;
  Ref<GameObject> layoutText;
  Ref<GameObject> marksText;
  // One per key action, in the order of the action table.
  std::vector<Ref<GameObject>> keyTexts;

  // 0 lowers by a tenth, 1 raises by a tenth; volumes stay within 0 and 1.
  void MasterVolume(int step);
  void EffectsVolume(int step);
  void ToggleColorBlind();
  void ToggleFullscreen();
  void ToggleLayout();
  void ToggleMarks();
  // Waits for the key of action `action` (its index in the action table).
  void RemapKey(int action);
  void DefaultKeys();

 protected:
  void start() override;
  void update() override;
  // A panel closed while it waited for a key stops waiting.
  void onDisable() override;

 private:
  void stepVolume(std::string_view key, int step);
  void toggle(std::string_view key, bool absent);
  void show();
  void showKeys();

  // What the listening request read last frame; the keys are shown again when it changes.
  std::string listening_;
};

}  // namespace furtif
