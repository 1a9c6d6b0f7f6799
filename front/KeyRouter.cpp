/*
 * Keeps two things: a table from game key to bound actions, which reload rebuilds and actionsOf
 * reads, and a count of the physical keys holding each game key. pressed and released keep held_
 * and holders_ in step, so a game key goes down with its first holder and up with its last.
 */
#include "front/KeyRouter.h"

#include <algorithm>

namespace furtif::front {

using options::KeyAction;

void KeyRouter::reload(const Preferences& prefs) {
  actions_.clear();
  for (const options::KeyActionInfo& info : options::keyActions) {
    for (int code : options::keysOf(prefs, info)) actions_[code].push_back(info.action);
  }
}

std::vector<KeyAction> KeyRouter::actionsOf(int gameCode) const {
  auto it = actions_.find(gameCode);
  return it == actions_.end() ? std::vector<KeyAction>{} : it->second;
}

int KeyRouter::ruleKeyOf(KeyAction action) {
  switch (action) {
    case KeyAction::Up: return keys::UpArrow;
    case KeyAction::Down: return keys::DownArrow;
    case KeyAction::Left: return keys::LeftArrow;
    case KeyAction::Right: return keys::RightArrow;
    case KeyAction::Weapon1: return keys::Alpha1;
    case KeyAction::Weapon2: return keys::Alpha2;
    default: return -1;
  }
}

bool KeyRouter::readByRules(int gameCode) {
  switch (gameCode) {
    case keys::UpArrow: case keys::DownArrow: case keys::LeftArrow: case keys::RightArrow:
    case 'w': case 'a': case 's': case 'd': case keys::Alpha1: case keys::Alpha2:
      return true;
    default:
      return false;
  }
}

std::vector<int> KeyRouter::pressed(int physicalKey, const std::vector<int>& gameKeys) {
  std::vector<int> fresh;
  std::vector<int>& holding = held_[physicalKey];
  for (int code : gameKeys) {
    // A key that repeats while down must not count twice, or its single release would leave the
    // count above zero and the game key stuck.
    if (std::find(holding.begin(), holding.end(), code) != holding.end()) continue;
    holding.push_back(code);
    if (holders_[code]++ == 0) fresh.push_back(code);
  }
  return fresh;
}

std::vector<int> KeyRouter::released(int physicalKey) {
  std::vector<int> lifted;
  auto it = held_.find(physicalKey);
  if (it == held_.end()) return lifted;
  // The codes noted at the press are released, so a binding changed while the key is down still
  // lets go of the right ones.
  for (int code : it->second) {
    if (--holders_[code] == 0) {
      holders_.erase(code);
      lifted.push_back(code);
    }
  }
  held_.erase(it);
  return lifted;
}

void KeyRouter::releaseAll() {
  held_.clear();
  holders_.clear();
}

}  // namespace furtif::front
