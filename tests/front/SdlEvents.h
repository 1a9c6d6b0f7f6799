// Synthesised SDL events, pushed onto SDL's queue as a user's mouse, fingers and keys would.
#pragma once

#include <SDL.h>

namespace furtif::test {

// SDL_MOUSEBUTTONDOWN/UP (left button) or SDL_MOUSEMOTION with the left button held.
void pushMouse(Uint32 type, int x, int y);
// SDL_FINGERDOWN/MOTION/UP at normalised window coordinates.
void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y);
// SDL_KEYDOWN/UP.
void pushKey(Uint32 type, SDL_Keycode key);

}  // namespace furtif::test
