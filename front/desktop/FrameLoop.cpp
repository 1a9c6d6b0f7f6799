/*
 * Blocks the caller, stepping frames until a step returns false, then runs the finishing callback.
 */
#include "front/FrameLoop.h"

#include <chrono>
#include <thread>

namespace furtif::front {

void runFrameLoop(FrameStep step, double period, std::function<void()> finished) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    const auto started = Clock::now();
    if (!step()) break;
    const double spent = std::chrono::duration<double>(Clock::now() - started).count();
    // Sleeps only what is left: period 0.016 with 0.010 spent waits 0.006; a zero period never
    // waits.
    if (period > spent) std::this_thread::sleep_for(std::chrono::duration<double>(period - spent));
  }
  // Not reached when a step throws.
  if (finished) finished();
}

}  // namespace furtif::front
