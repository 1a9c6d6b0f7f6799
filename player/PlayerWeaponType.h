// The player's weapons, as the level data and the preferences know them.
#pragma once

#include <optional>
#include <string_view>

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

// The name stored in "lastArme" and "Armes"; empty for NONE and unknown values.
constexpr std::string_view weaponName(PlayerWeaponType type) {
  switch (type) {
    case PlayerWeaponType::KNIFE: return "couteau";
    case PlayerWeaponType::PISTOL: return "gun";
    case PlayerWeaponType::MITRAILLETTE: return "mitraillette";
    case PlayerWeaponType::AK47: return "ak47";
    case PlayerWeaponType::SHOTGUN: return "shotgun";
    case PlayerWeaponType::BAZOOKA: return "bazooka";
    case PlayerWeaponType::SILENCIEUX: return "silencieux";
    case PlayerWeaponType::NONE: break;
  }
  return {};
}

// The weapon a stored name stands for (exact, case-sensitive match).
constexpr std::optional<PlayerWeaponType> weaponNamed(std::string_view name) {
  for (int i = 0; i <= 7; ++i) {
    const auto type = static_cast<PlayerWeaponType>(i);
    if (!weaponName(type).empty() && weaponName(type) == name) return type;
  }
  return std::nullopt;
}

}  // namespace furtif
