#include "front/FrameLoop.h"

#include <emscripten.h>

#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace furtif::front {

namespace {

struct RunningLoop {
  FrameStep step;
  std::function<void()> finished;
};

// The one loop the page runs (emscripten has one main loop).
std::unique_ptr<RunningLoop>& running() {
  static std::unique_ptr<RunningLoop> loop;
  return loop;
}

// The page hears of a fault as of any end of the program on an error: emscripten's abort, which
// calls the page's Module.onAbort with the reason.
void abortPage(const std::string& fault) {
  std::cerr << "furtif: the game stopped: " << fault << std::endl;
  EM_ASM({ abort(UTF8ToString($0)); }, fault.c_str());
}

void stop(const char* fault) {
  emscripten_cancel_main_loop();
  // The step has returned: the loop's state goes at the end of this call.
  std::unique_ptr<RunningLoop> loop = std::move(running());
  if (fault) {
    loop.reset();
    abortPage(fault);
    return;
  }
  try {
    if (loop->finished) loop->finished();
  } catch (const std::exception& e) {
    loop.reset();
    abortPage(e.what());
  }
}

void animationFrame(void*) {
  RunningLoop* loop = running().get();
  if (!loop) return;
  try {
    if (!loop->step()) stop(nullptr);
  } catch (const std::exception& e) {
    stop(e.what());
  } catch (...) {
    stop("an unknown error");
  }
}

}  // namespace

void runFrameLoop(FrameStep step, double, std::function<void()> finished) {
  if (running()) throw std::logic_error("a frame loop is already running on this page");
  running() = std::make_unique<RunningLoop>(RunningLoop{std::move(step), std::move(finished)});
  // 0 frames per second: on requestAnimationFrame. Not an infinite loop: the call returns, and
  // the caller's stack with it, so main can end while the frames go on.
  emscripten_set_main_loop_arg(animationFrame, nullptr, 0, EM_FALSE);
}

}  // namespace furtif::front
