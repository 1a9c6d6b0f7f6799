// Writes what a play session gave the world as a `furtif sim` script (docs/sim.md), so
// `furtif sim --script FILE` replays the session headless: the preferences as they were when
// it started, then per frame the screen size changes, UI presses, touches and keys.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

namespace furtif {
class World;
}

namespace furtif::front {

class SessionRecorder {
 public:
  // Records every preference of `world` as "pref" actions of frame 1.
  explicit SessionRecorder(World& world);

  // Adds an action (without its "frame") to `frame`, from 1.
  void add(long long frame, nlohmann::json action);
  // Adds an action that carries its own "frame".
  void addStamped(nlohmann::json action);
  const std::vector<nlohmann::json>& actions() const { return actions_; }
  nlohmann::json script() const;
  // Throws std::runtime_error naming the file when it cannot be written.
  void write(const std::filesystem::path& file) const;

 private:
  std::vector<nlohmann::json> actions_;
};

}  // namespace furtif::front
