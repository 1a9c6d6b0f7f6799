// The checks `furtif check` runs on a loaded map (docs/check.md says what each one means and
// which of the game's numbers it reads). Each adds one Fault per thing found wrong.
#pragma once

#include <string>
#include <vector>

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
  Component* enemy = nullptr;
  int idleState = 0;
};
// NPC_EnemyState values, as scene files and maps write them.
inline constexpr int idleStatic = 0;
inline constexpr int idlePatrol = 2;
inline constexpr int inspecting = 3;
inline constexpr int attacking = 4;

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
// After the first frame: what the guards' eyes saw and the cones they drew.
void checkStartUnseen(LoadedMap& map, Faults& faults);
void checkPostsFromBehind(LoadedMap& map, Faults& faults);

}  // namespace furtif::check
