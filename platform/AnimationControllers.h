// What each animation controller's models hold in the hand, by the animator's "WeaponType".
//
// An Animator names its controller ("Player", "Guard"); the game registers, once per process,
// which weapon name each "WeaponType" value of a controller stands for. The front end draws a
// held weapon from that name alone, so it knows no game's numbers.
#pragma once

#include <string_view>

namespace furtif {

class AnimationControllers {
 public:
  // The first weapon registered for a value wins: several weapons may share one animation.
  static void addHeldWeapon(std::string_view controller, int weaponType, std::string_view weapon);
  // The weapon a model of `controller` holds for `weaponType`; empty when nothing is registered.
  static std::string_view heldWeapon(std::string_view controller, int weaponType);
};

}  // namespace furtif
