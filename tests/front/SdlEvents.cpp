/*
 * Each helper fills a zeroed SDL_Event and pushes it onto SDL's queue; nothing reacts until the
 * queue is next read, so a test pushes first and then runs a frame.
 */
#include "tests/front/SdlEvents.h"

namespace furtif::test {

void pushMouse(Uint32 type, int x, int y) {
  SDL_Event event{};
  event.type = type;
  // SDL_Event is a union: motion and button share storage, so only the member that fits the type
  // is filled.
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = SDL_BUTTON_LMASK;
  } else {
    event.button.x = x;
    event.button.y = y;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  }
  SDL_PushEvent(&event);
}

void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event event{};
  event.type = type;
  event.tfinger.touchId = 7;
  event.tfinger.fingerId = finger;
  event.tfinger.x = x;
  event.tfinger.y = y;
  SDL_PushEvent(&event);
}

void pushKey(Uint32 type, SDL_Keycode key) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.sym = key;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

}  // namespace furtif::test
