// What drives a session's frames. On the desktop a loop that keeps each frame to its period and
// returns when the session is over; in a browser the page's animation frames, after the call
// has returned (a page's script must give the browser back its thread between frames). One
// implementation per build: front/desktop/FrameLoop.cpp, front/browser/FrameLoop.cpp.
#pragma once

#include <functional>

namespace furtif::front {

// One frame of a session; false once the session is over.
using FrameStep = std::function<bool()>;

// Runs `step` until it returns false, then `finished` once. `period`: the seconds a frame
// lasts at least (0: no cap); the browser paces on the display's frames instead. Whatever the
// two callables use must outlive the loop: in a browser that is past the caller's return, so
// the state they hold lives on the heap. An exception from either ends the loop: the desktop
// passes it on to the caller; the browser prints it and ends the program as emscripten's abort
// does, which tells the page (Module.onAbort) why.
void runFrameLoop(FrameStep step, double period, std::function<void()> finished);

}  // namespace furtif::front
