/*
 * Edits the player's options, with the preferences as the single source: a button writes its new
 * value there, and show() reads everything back into the labels. Key remapping is a request kept
 * in the same store: RemapKey writes the action's name under listenKey, and update() watches that
 * entry and redraws the key labels when it changes. listening_ is the last request seen and
 * selects the label that shows the prompt, so it must be set before showKeys() runs.
 */
#include "menu/OptionsMenu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "menu/MenuControls.h"
#include "platform/GameOptions.h"
#include "platform/World.h"

namespace furtif {

namespace {

constexpr std::string_view waitingText = "APPUIE SUR UNE TOUCHE";

// Rounding keeps a product just under a whole number from showing one percent less; 0.7 gives "70
// %".
std::string percent(float volume) { return std::to_string(static_cast<int>(std::lround(volume * 100.0f))) + " %"; }

std::string yesNo(bool on) { return on ? "OUI" : "NON"; }

}  // namespace

void OptionsMenu::reflect(Reflector<OptionsMenu>& r) {
  r.field("masterVolumeText", &OptionsMenu::masterVolumeText);
  r.field("effectsVolumeText", &OptionsMenu::effectsVolumeText);
  r.field("colorBlindText", &OptionsMenu::colorBlindText);
  r.field("fullscreenText", &OptionsMenu::fullscreenText);
  r.field("layoutText", &OptionsMenu::layoutText);
  r.field("marksText", &OptionsMenu::marksText);
  r.field("keyTexts", &OptionsMenu::keyTexts);
  r.operation("MasterVolume", &OptionsMenu::MasterVolume);
  r.operation("EffectsVolume", &OptionsMenu::EffectsVolume);
  r.operation("ToggleColorBlind", &OptionsMenu::ToggleColorBlind);
  r.operation("ToggleFullscreen", &OptionsMenu::ToggleFullscreen);
  r.operation("ToggleLayout", &OptionsMenu::ToggleLayout);
  r.operation("ToggleMarks", &OptionsMenu::ToggleMarks);
  r.operation("RemapKey", &OptionsMenu::RemapKey);
  r.operation("DefaultKeys", &OptionsMenu::DefaultKeys);
}

void OptionsMenu::start() {
  // A request left over from a closed program would swallow the first key.
  if (!world().prefs().getString(options::listenKey).empty()) world().prefs().setString(options::listenKey, "");
  // Matches the emptied request before show() draws, so no key label starts with the prompt.
  listening_.clear();
  show();
}

void OptionsMenu::onDisable() {
  // Scene unloads disable too; the store outlives the scene.
  if (!world().prefs().getString(options::listenKey).empty()) world().prefs().setString(options::listenKey, "");
  listening_.clear();
}

// Compares on each update but redraws only on a change. Once the request is emptied, the redraw
// replaces the prompt with the action's current keys.
void OptionsMenu::update() {
  const std::string listening = world().prefs().getString(options::listenKey);
  if (listening == listening_) return;
  listening_ = listening;
  showKeys();
}

void OptionsMenu::stepVolume(std::string_view key, int step) {
  Preferences& prefs = world().prefs();
  // Rounding to whole tenths before the step keeps errors from adding up: 0.74 becomes 7, then 8,
  // and is stored as 0.8. Step 0 lowers, any other value raises.
  const float tenths = std::round(options::volume(prefs, key) * 10.0f) + (step == 0 ? -1.0f : 1.0f);
  // The clamp holds the ends: a step up from 10 gives 11 and is stored as 1.0, a step down from 0
  // stays at 0.
  prefs.setString(key, options::formatVolume(std::clamp(tenths, 0.0f, 10.0f) / 10.0f));
  show();
}

void OptionsMenu::MasterVolume(int step) { stepVolume(options::masterVolumeKey, step); }
void OptionsMenu::EffectsVolume(int step) { stepVolume(options::effectsVolumeKey, step); }

// The value given for absent must match the one show() uses for the same key, so that a press
// flips what the label shows. Marks use true in both places, the other two flags false.
void OptionsMenu::toggle(std::string_view key, bool absent) {
  Preferences& prefs = world().prefs();
  prefs.setInt(key, options::flag(prefs, key, absent) ? 0 : 1);
  show();
}

void OptionsMenu::ToggleColorBlind() { toggle(options::colorBlindKey, false); }
void OptionsMenu::ToggleFullscreen() { toggle(options::fullscreenKey, false); }
void OptionsMenu::ToggleMarks() { toggle(options::showMarksKey, true); }

void OptionsMenu::ToggleLayout() {
  Preferences& prefs = world().prefs();
  // A layout other than 1 counts as the attack button, here as in show(), so the first press from
  // it gives 1.
  prefs.setInt(options::layoutKey, options::layout(prefs) == 1 ? 0 : 1);
  show();
}

void OptionsMenu::RemapKey(int action) {
  // The action is a position in keyActions, the same order as keyTexts; a button set up with a
  // number outside it does nothing.
  if (action < 0 || action >= static_cast<int>(options::keyActions.size())) return;
  world().prefs().setString(options::listenKey, options::keyActions[static_cast<std::size_t>(action)].name);
  // Shows the prompt at once instead of on the next update. The store holds one request, so asking
  // for a second key moves the prompt from the first label to the new one.
  update();
}

void OptionsMenu::DefaultKeys() {
  options::resetKeys(world().prefs());
  // Emptied before the redraw, so the labels show the reset keys and not the prompt.
  listening_.clear();
  showKeys();
}

void OptionsMenu::show() {
  const Preferences& prefs = world().prefs();
  menu::setText(masterVolumeText, percent(options::volume(prefs, options::masterVolumeKey)));
  menu::setText(effectsVolumeText, percent(options::volume(prefs, options::effectsVolumeKey)));
  menu::setText(colorBlindText, yesNo(options::flag(prefs, options::colorBlindKey, false)));
  menu::setText(fullscreenText, yesNo(options::flag(prefs, options::fullscreenKey, false)));
  menu::setText(layoutText, options::layout(prefs) == 1 ? "VISÉE AU DOIGT" : "BOUTON D'ATTAQUE");
  menu::setText(marksText, yesNo(options::flag(prefs, options::showMarksKey, true)));
  showKeys();
}

void OptionsMenu::showKeys() {
  const Preferences& prefs = world().prefs();
  // Stops at the shorter list, so a scene may have fewer labels than there are actions, or more.
  for (std::size_t i = 0; i < keyTexts.size() && i < options::keyActions.size(); ++i) {
    const options::KeyActionInfo& info = options::keyActions[i];
    const std::string shown = options::shownKeys(options::keysOf(prefs, info));
    // The prompt wins over the keys, and an action without keys shows a dash instead of an empty
    // label.
    menu::setText(keyTexts[i], listening_ == info.name ? std::string(waitingText) : shown.empty() ? "—" : shown);
  }
}

FURTIF_COMPONENT(OptionsMenu)

}  // namespace furtif
