// `furtif play`: the game in a window.
//
//   furtif play [--scene INDEX|NAME|FILE.json] [--prefs PATH] [--seed N] [--dt S]
//               [--frames N] [--screenshot FILE.png] [--record FILE.json] [--script FILE.json]
//               [--dump FILE.json] [--size WxH] [--max-fps N] [--mute] [--hidden] [--verbose]
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/GameSettings.h"

namespace CLI {
class App;
}

namespace furtif::front {

struct PlayOptions {
  std::string scene = "0";          // build-list index, scene name or scene file
  std::filesystem::path prefs;      // empty: the user's default store
  std::filesystem::path assets;     // folder holding scenes.json
  std::uint32_t seed = 1;
  std::optional<float> frameTime;   // fixed seconds per frame; default: real time
  long long frames = 0;             // stop after this many frames; 0: when the window closes
  std::optional<std::filesystem::path> screenshot;  // written after the last frame
  std::optional<std::filesystem::path> record;      // the session's inputs as a sim script
  std::optional<std::filesystem::path> dump;        // a `furtif sim` dump of the world at the end
  std::optional<std::filesystem::path> script;      // sim-script actions played into the window
  int width = 1280;                 // window size, points
  int height = 720;
  int maxFps = 120;                 // frame-rate cap when vsync does not pace the frames
  bool mute = false;
  bool hidden = false;              // no visible window (screenshots, tests)
  bool verbose = false;             // echo debug lines too
  std::string program = "furtif";   // as started, for the commands messages suggest
  GameSettings settings;            // connectivity address and ad identity
};

// What `furtif` says of `play` in its list of commands.
inline constexpr const char* playSummary =
    "Play in a window (mouse = first finger, F11 fullscreen, F3 debug overlay)";

// Adds the `play` subcommand and its options, filling `options` when parsed.
CLI::App* addPlayCommand(CLI::App& app, PlayOptions& options);

// Exit status: 0 success; 2 a bad scene or argument; 1 no display, a preferences store that
// cannot be used, or a file that cannot be written. Messages go to `err`.
int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace furtif::front
