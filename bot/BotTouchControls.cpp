#include "bot/BotTouchControls.h"

#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/Button.h"

namespace furtif::bot {

namespace {

// As parts of the screen height, as the joystick's and the player's lower-left areas are: the
// joystick's finger goes down here and drags this far for a full deflection (the shipped knob's
// travel is 107 of a 720-unit canvas), never leaving either area.
constexpr Vector2 joystickRest{0.25f, 0.3f};
constexpr float joystickTravel = 0.15f;

// The first button a tap would press now that runs `operation` (with `argument`, if given).
const GameObject* buttonCalling(World& world, std::string_view operation, std::optional<int> argument) {
  for (GameObject* object : pressableButtons(world)) {
    for (const ButtonCall& call : object->getComponent<Button>()->onClick) {
      if (call.operation == operation && (!argument || call.argument == argument)) return object;
    }
  }
  return nullptr;
}

}  // namespace

void BotTouchControls::tapWeaponSlot(nlohmann::json& out, long long frame, World& world) {
  // The HUD's slots call the player's SetWeapon with the weapon's number: 0 knife, 1 pistol.
  if (const GameObject* slot = buttonCalling(world, "SetWeapon", *pending_ == Weapon::Knife ? 0 : 1)) {
    out.push_back(pressAction(frame, *slot));
    pending_.reset();
    selectorOpened_ = false;
    return;
  }
  if (selectorOpened_) {
    selectorOpened_ = false;  // they showed no slot: tap it again on the next frame
    return;
  }
  if (const GameObject* selector = buttonCalling(world, "Select", std::nullopt)) {
    out.push_back(pressAction(frame, *selector));
    selectorOpened_ = true;
  }
}

nlohmann::json BotTouchControls::actionsFor(long long frame, const Intent& intent, Point me, World& world) {
  nlohmann::json out = nlohmann::json::array();
  if (const std::optional<Weapon> weapon = weaponChange(intent)) pending_ = weapon;
  if (pending_) tapWeaponSlot(out, frame, world);
  const auto height = static_cast<float>(world.screen().height);
  // The knob measures from where its finger went down: down at rest first, then dragged.
  const Vector2 walk = joystick_.down() ? screenWalk(intent) : Vector2{0.0f};
  joystick_.moveTo(out, frame, (joystickRest + walk * joystickTravel) * height);
  if (aiming_.moveTo(out, frame, aimingPoint(intent, me, world))) aimingBegan();
  return out;
}

nlohmann::json BotTouchControls::release(long long frame) {
  nlohmann::json out = nlohmann::json::array();
  aiming_.moveTo(out, frame, std::nullopt);
  joystick_.moveTo(out, frame, std::nullopt);
  return out;
}

}  // namespace furtif::bot
