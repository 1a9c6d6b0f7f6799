/*
 * Translates SDL key codes and touches into the game's own and passes touches and screen size on
 * to the world's InputService. A touch gets its finger id from touchFinger, which the caller then
 * hands to fingerDown, fingerMove and fingerUp. The id stays taken until releaseTouchFinger or
 * releaseAll, so it has to be looked up before it is released.
 */
#include "front/SdlInput.h"

#include <SDL.h>

#include "engine/input/InputService.h"

namespace furtif::front {

int gameKeyCode(std::int32_t sdlKey) {
  // Printable keys, Return, Escape, Backspace, Tab and Delete share their ASCII codes.
  if (sdlKey >= 0 && sdlKey < 128) return sdlKey;
  switch (sdlKey) {
    case SDLK_UP: return keys::UpArrow;
    case SDLK_DOWN: return keys::DownArrow;
    case SDLK_RIGHT: return keys::RightArrow;
    case SDLK_LEFT: return keys::LeftArrow;
    case SDLK_KP_0: return keys::Keypad0;
    case SDLK_KP_1: return keys::Keypad0 + 1;
    case SDLK_KP_2: return keys::Keypad0 + 2;
    case SDLK_KP_3: return keys::Keypad0 + 3;
    case SDLK_KP_4: return keys::Keypad0 + 4;
    case SDLK_KP_5: return keys::Keypad0 + 5;
    case SDLK_KP_6: return keys::Keypad0 + 6;
    case SDLK_KP_7: return keys::Keypad0 + 7;
    case SDLK_KP_8: return keys::Keypad0 + 8;
    case SDLK_KP_9: return keys::Keypad0 + 9;
    case SDLK_KP_ENTER: return keys::Return;
    case SDLK_RSHIFT: return keys::RightShift;
    case SDLK_LSHIFT: return keys::LeftShift;
    case SDLK_RCTRL: return keys::RightControl;
    case SDLK_LCTRL: return keys::LeftControl;
    case SDLK_RALT: return keys::RightAlt;
    case SDLK_LALT: return keys::LeftAlt;
    default: break;
  }
  // Both ranges run without gaps, so the offset carries over: SDLK_F3 is 2 past SDLK_F1 and gives
  // keys::F1 + 2.
  if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return keys::F1 + (sdlKey - SDLK_F1);
  return -1;
}

int SdlInput::touchFinger(std::int64_t device, std::int64_t finger, bool create) {
  const auto key = std::make_pair(device, finger);
  if (auto it = touches_.find(key); it != touches_.end()) return it->second;
  if (!create) return -1;
  // The map is ordered by device and finger, not by id, so the scan starts over after each clash.
  // With ids 1 and 3 in use, 1 clashes, 2 does not, and the new touch gets 2.
  int id = mouseFinger + 1;
  for (bool taken = true; taken; ) {
    taken = false;
    for (const auto& [k, used] : touches_) {
      if (used == id) {
        ++id;
        taken = true;
        break;
      }
    }
  }
  touches_.emplace(key, id);
  return id;
}

void SdlInput::releaseTouchFinger(std::int64_t device, std::int64_t finger) { touches_.erase({device, finger}); }

void SdlInput::fingerDown(int finger, Vector2 point) { InputService::of(world_).fingerDown(finger, point); }
void SdlInput::fingerMove(int finger, Vector2 point) { InputService::of(world_).fingerMove(finger, point); }
void SdlInput::fingerUp(int finger, Vector2 point) { InputService::of(world_).fingerUp(finger, point); }

void SdlInput::screenSize(int width, int height) { InputService::of(world_).setScreenSize(width, height); }

void SdlInput::releaseAll() {
  // A finger still on the glass is unknown from here on: touchFinger returns -1 for it unless
  // asked to create.
  touches_.clear();
  InputService::of(world_).releaseAll();
}

}  // namespace furtif::front
