// The checks `furtif check` runs on a loaded map (docs/check.md says what each one means and
// which of the game's numbers it reads). Each adds one Fault per thing found wrong.
#pragma once

#include <string>
#include <vector>

#include "ai/NPC_Enemy.h"
#include "check/LoadedMap.h"
#include "platform/Math.h"

namespace furtif::check {

struct Fault {
  MapObjectId object;  // empty place: the map as a whole
  std::string what;
};
using Faults = std::vector<Fault>;

// A guard of the loaded level: its object, its NPC_Enemy and the idle state it starts in.
struct Guard {
  GameObject* object = nullptr;
  NPC_Enemy* enemy = nullptr;
  NPC_EnemyState idleState = NPC_EnemyState::NONE;
};

// Every guard, in the order the game made them (the order of the "Enemy" tag's objects).
std::vector<Guard> guardsOf(World& world);
// The player's start: the object tagged "Player".
GameObject* playerOf(World& world);
// Where an object stands on the ground plane (world x, z).
Vector2 groundOf(const GameObject& object);

// Before the first frame.
void checkPlacement(LoadedMap& map, Faults& faults);
void checkExitScenes(LoadedMap& map, Faults& faults);
void checkExitReach(LoadedMap& map, Faults& faults);
void checkPatrols(LoadedMap& map, Faults& faults);
// After the first frame: what the guards' eyes saw.
void checkStartUnseen(LoadedMap& map, Faults& faults);
void checkPostsFromBehind(LoadedMap& map, Faults& faults);

}  // namespace furtif::check
