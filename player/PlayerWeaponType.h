// The player's weapons, as the level data, the preferences and the attacks know them.
//
// The table below is the one place that says what each weapon is: its `SetWeapon(int)` number,
// the name stored in "lastArme" and "Armes", the animation value, the attack time and cool-down,
// how it fires, its camera shake and how far its noise carries.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

namespace furtif {

// Values are stored as 32-bit integers in level data; 2 is the "no weapon" entry (NULL in the
// level data, which C++ cannot spell as an enumerator).
enum class PlayerWeaponType : int {
  KNIFE = 0,
  PISTOL = 1,
  NONE = 2,
  MITRAILLETTE = 3,
  AK47 = 4,
  SHOTGUN = 5,
  BAZOOKA = 6,
  SILENCIEUX = 7,
};
// Scene files refuse other values.
constexpr std::pair<int, int> enumRange(PlayerWeaponType) { return {0, 7}; }

// How a firearm turns each projectile about its own up axis after aiming it at the crosshair.
enum class WeaponSpread {
  None,          // aimed exactly
  UniformFloat,  // a float in [-spreadDegrees, spreadDegrees]
  WholeDegrees,  // a whole number in [-spreadDegrees, spreadDegrees)
};

struct WeaponStats {
  PlayerWeaponType type;
  int choix;                  // the number SetWeapon(int) takes
  std::string_view name;      // stored in "lastArme"; looked for in "Armes"
  int anim;                   // the animation integer "WeaponType"
  float attackTime;           // seconds: attack flag on, and the touch-fire cool-down
  int projectiles;            // 0 for the knife (a delayed hit test instead)
  bool bazookaProjectile;     // fired from proyectileBazooka instead of proyectileTemplate
  WeaponSpread spread;
  float spreadDegrees;
  float shakeSeconds;         // camera shake per attack; 0 for none
  int noiseRadius;            // AlertEnemies radius; the silencer's 0 still sweeps a line
};

inline constexpr std::array<WeaponStats, 7> weaponTable{{
    {PlayerWeaponType::KNIFE, 0, "couteau", 0, 0.2f, 0, false, WeaponSpread::None, 0.0f, 0.0f, 0},
    {PlayerWeaponType::PISTOL, 1, "gun", 3, 0.4f, 1, false, WeaponSpread::UniformFloat, 7.5f, 0.1f, 20},
    {PlayerWeaponType::MITRAILLETTE, 2, "mitraillette", 3, 0.25f, 1, false, WeaponSpread::UniformFloat, 7.5f, 0.1f, 30},
    {PlayerWeaponType::AK47, 3, "ak47", 2, 0.2f, 1, false, WeaponSpread::UniformFloat, 7.5f, 0.1f, 40},
    {PlayerWeaponType::SHOTGUN, 4, "shotgun", 2, 0.4f, 5, false, WeaponSpread::WholeDegrees, 20.0f, 0.3f, 50},
    {PlayerWeaponType::BAZOOKA, 5, "bazooka", 5, 0.6f, 1, true, WeaponSpread::UniformFloat, 7.5f, 0.6f, 70},
    {PlayerWeaponType::SILENCIEUX, 6, "silencieux", 3, 0.4f, 1, false, WeaponSpread::None, 0.0f, 0.1f, 0},
}};

// The row of `type`; null for NONE and values outside the enumeration.
constexpr const WeaponStats* weaponStats(PlayerWeaponType type) {
  for (const WeaponStats& stats : weaponTable) {
    if (stats.type == type) return &stats;
  }
  return nullptr;
}

// The row of a SetWeapon(int) number; null outside 0..6.
constexpr const WeaponStats* weaponOfChoix(int choix) {
  for (const WeaponStats& stats : weaponTable) {
    if (stats.choix == choix) return &stats;
  }
  return nullptr;
}

// The name stored in "lastArme" and "Armes"; empty for NONE and unknown values.
constexpr std::string_view weaponName(PlayerWeaponType type) {
  const WeaponStats* stats = weaponStats(type);
  return stats ? stats->name : std::string_view{};
}

// The weapon a stored name stands for (exact, case-sensitive match).
constexpr std::optional<PlayerWeaponType> weaponNamed(std::string_view name) {
  for (const WeaponStats& stats : weaponTable) {
    if (stats.name == name) return stats.type;
  }
  return std::nullopt;
}

// Empty or white space only: how the stored keys say "nothing".
inline bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The weapon a stored "lastArme" stands for: blank is the knife, any other text must be a name.
inline std::optional<PlayerWeaponType> weaponStored(std::string_view lastArme) {
  return isBlank(lastArme) ? std::optional(PlayerWeaponType::KNIFE) : weaponNamed(lastArme);
}

}  // namespace furtif
