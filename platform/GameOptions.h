// The player's options as stored in the preferences, shared by the options menu that writes
// them and the front end and display components that apply them. Every key is under
// "options.", apart from the level layout, which keeps the name of the player field it sets.
//
// Volumes are stored as decimal text from 0 to 1 (the store holds integers and strings); a
// missing or unreadable value reads as full volume. Keys are stored per action as key names
// (platform/Input.h) joined by "|".
#pragma once

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FloatText.h"
#include "platform/Input.h"
#include "platform/Preferences.h"

namespace furtif::options {

inline constexpr std::string_view masterVolumeKey = "options.masterVolume";
inline constexpr std::string_view effectsVolumeKey = "options.effectsVolume";
inline constexpr std::string_view colorBlindKey = "options.colorBlind";
inline constexpr std::string_view fullscreenKey = "options.fullscreen";
inline constexpr std::string_view showMarksKey = "options.showMarks";
inline constexpr std::string_view layoutKey = "JoystickNumber";
// The action whose key the front end is waiting for ("" when it waits for none).
inline constexpr std::string_view listenKey = "options.key.listen";

inline float parseVolume(std::string_view text) {
  float value = 1.0f;
  const auto [end, error] = floatFromChars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 1.0f;
  return std::clamp(value, 0.0f, 1.0f);
}

// Tenths, which the menu steps by; any other value keeps two decimals.
inline std::string formatVolume(float volume) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(std::clamp(volume, 0.0f, 1.0f)));
  return text;
}

inline float volume(const Preferences& prefs, std::string_view key) {
  return prefs.hasKey(key) ? parseVolume(prefs.getString(key)) : 1.0f;
}

// A flag stored as an int; `absent` when the key was never written.
inline bool flag(const Preferences& prefs, std::string_view key, bool absent) {
  return prefs.hasKey(key) ? prefs.getInt(key) != 0 : absent;
}

// The level control layout (PlayerBehavior's JoystickNumber): 1 aims and fires with a second
// finger, 0 attacks with the button only. Never chosen: the levels' own, 1.
inline int layout(const Preferences& prefs) { return prefs.hasKey(layoutKey) ? prefs.getInt(layoutKey) : 1; }

// ---- Keys ------------------------------------------------------------------------------------

enum class KeyAction : int { Up, Down, Left, Right, Weapon1, Weapon2, Attack, Pause, Menu };

struct KeyActionInfo {
  KeyAction action;
  std::string_view name;      // in the preference key: options.key.<name>
  std::string_view label;     // shown in the options menu
  std::string_view defaults;  // key names joined by "|"
};

inline constexpr std::array keyActions{
    KeyActionInfo{KeyAction::Up, "up", "Haut", "up|w"},
    KeyActionInfo{KeyAction::Down, "down", "Bas", "down|s"},
    KeyActionInfo{KeyAction::Left, "left", "Gauche", "left|a"},
    KeyActionInfo{KeyAction::Right, "right", "Droite", "right|d"},
    KeyActionInfo{KeyAction::Weapon1, "weapon1", "Arme 1 (couteau)", "1"},
    KeyActionInfo{KeyAction::Weapon2, "weapon2", "Arme 2 (pistolet)", "2"},
    KeyActionInfo{KeyAction::Attack, "attack", "Attaque", "space"},
    KeyActionInfo{KeyAction::Pause, "pause", "Pause", "p"},
    KeyActionInfo{KeyAction::Menu, "menu", "Retour au menu", "backspace"},
};

inline std::string keyPreference(const KeyActionInfo& info) { return "options.key." + std::string(info.name); }

inline const KeyActionInfo* keyActionNamed(std::string_view name) {
  for (const KeyActionInfo& info : keyActions) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

// The key codes of a stored list; unknown names are skipped.
inline std::vector<int> parseKeyList(std::string_view list) {
  std::vector<int> codes;
  while (!list.empty()) {
    const std::size_t bar = list.find('|');
    const int code = keyCodeFromName(list.substr(0, bar));
    if (code >= 0 && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    list = bar == std::string_view::npos ? std::string_view{} : list.substr(bar + 1);
  }
  return codes;
}

// The keys of an action: the stored ones (an empty list: none, its keys went to other actions),
// else its defaults.
inline std::vector<int> keysOf(const Preferences& prefs, const KeyActionInfo& info) {
  const std::string key = keyPreference(info);
  if (!prefs.hasKey(key)) return parseKeyList(info.defaults);
  const std::string stored = prefs.getString(key);
  return parseKeyList(stored);
}

// A key as the options menu shows it: "↑", "ESPACE", "W".
inline std::string shownKey(int code) {
  switch (code) {
    case keys::UpArrow: return "↑";
    case keys::DownArrow: return "↓";
    case keys::LeftArrow: return "←";
    case keys::RightArrow: return "→";
    case keys::Space: return "ESPACE";
    case keys::Return: return "ENTRÉE";
    case keys::Escape: return "ÉCHAP";
    case keys::Backspace: return "RETOUR ARRIÈRE";
    case keys::Delete: return "SUPPR";
    case keys::Tab: return "TAB";
    default: break;
  }
  std::string name(keyName(code));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// "↑ / W".
inline std::string shownKeys(const std::vector<int>& codes) {
  std::string shown;
  for (int code : codes) shown += (shown.empty() ? "" : " / ") + shownKey(code);
  return shown;
}

// Gives `code` to `info` alone: other actions holding it lose it.
inline void assignKey(Preferences& prefs, const KeyActionInfo& info, int code) {
  for (const KeyActionInfo& other : keyActions) {
    if (other.action == info.action) continue;
    std::vector<int> keys = keysOf(prefs, other);
    if (std::find(keys.begin(), keys.end(), code) == keys.end()) continue;
    std::erase(keys, code);
    std::string list;
    for (int k : keys) list += (list.empty() ? "" : "|") + std::string(keyName(k));
    prefs.setString(keyPreference(other), list);
  }
  prefs.setString(keyPreference(info), keyName(code));
}

inline void resetKeys(Preferences& prefs) {
  for (const KeyActionInfo& info : keyActions) prefs.deleteKey(keyPreference(info));
  prefs.setString(listenKey, "");
}

}  // namespace furtif::options
