// One game in a window: the preferences store, the world, the front end and the script played
// into it, from the chosen scene's load to the last frame. `furtif play` runs its frames in a
// loop (front/PlayCommand.cpp); the browser's program hands them to the page's animation
// frames (app/WebMain.cpp), which is why a session lives on the heap and owns all it uses.
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>

#include "engine/sim/Script.h"
#include "engine/sim/SimRunner.h"
#include "front/PlayCommand.h"

namespace furtif {
class Preferences;
class World;
}  // namespace furtif

namespace furtif::front {

class FrontEnd;

class PlaySession {
 public:
  // Opens the store and the window, then loads the chosen scene. Log lines echo to `err`.
  // Throws DisplayUnavailable without a display, std::invalid_argument for a bad scene or
  // script, and what the store, the scene loader or the renderer throw.
  PlaySession(const PlayOptions& options, std::ostream& err);
  ~PlaySession();
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  // One frame: the window's events, the script's actions, the world's step, the drawing. The
  // first frame steps 0 s of real time. False once the window was closed or, with
  // `options.frames`, after the last frame.
  bool frame();

  World& world() { return *world_; }
  FrontEnd& front() { return *front_; }
  const SceneChoice& scene() const { return choice_; }
  long long framesRun() const { return frame_; }

 private:
  using Clock = std::chrono::steady_clock;

  PlayOptions options_;
  SceneChoice choice_;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<World> world_;
  std::optional<Script> script_;
  std::unique_ptr<FrontEnd> front_;
  Clock::time_point last_;
  long long frame_ = 0;
};

}  // namespace furtif::front
