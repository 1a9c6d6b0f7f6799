#include "front/PlayCommand.h"

#include <CLI/CLI.hpp>
#include <SDL.h>

#include <chrono>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <iostream>
#include <thread>

#include "engine/scene/SceneLoader.h"
#include "engine/sim/Script.h"
#include "engine/sim/SimRunner.h"
#include "engine/sim/WorldDump.h"
#include "front/FrontEnd.h"
#include "front/SessionRecorder.h"
#include "platform/Preferences.h"

namespace furtif::front {

namespace {

void parseSize(const std::string& text, PlayOptions& options) {
  int w = 0;
  int h = 0;
  char x = 0;
  std::istringstream in(text);
  if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 16384 || h > 16384) {
    throw CLI::ValidationError("--size", "expected WIDTHxHEIGHT, each from 64 to 16384, got '" + text + "'");
  }
  options.width = w;
  options.height = h;
}

// Seconds each frame should last at least: the fixed frame time when the game runs on one
// (so it plays at its own speed), else the frame-rate cap.
double framePeriod(const PlayOptions& options) {
  const double cap = options.maxFps > 0 ? 1.0 / options.maxFps : 0.0;
  if (options.frameTime && !options.screenshot) return std::max<double>(*options.frameTime, cap);
  return options.screenshot ? 0.0 : cap;
}

void writeDumpFile(World& world, const std::filesystem::path& file) {
  std::ofstream out(file);
  out << std::setw(2) << dumpWorld(world) << '\n';
  if (!out) throw std::runtime_error("cannot write the dump to '" + file.string() + "'");
}

}  // namespace

CLI::App* addPlayCommand(CLI::App& app, PlayOptions& options) {
  auto* play = app.add_subcommand("play", "Play in a window (mouse = first finger, F11 fullscreen, F3 debug overlay)");
  play->add_option("--scene", options.scene, "Build-list index, scene name or scene file (.json); default 0");
  play->add_option("--prefs", options.prefs, "Preferences file (default: the user's data folder)");
  play->add_option("--seed", options.seed, "Seed of the world's random generator");
  play->add_option_function<float>(
          "--dt", [&options](float dt) { options.frameTime = dt; }, "Fixed seconds per frame (default: real time)")
      ->check(CLI::PositiveNumber);
  play->add_option("--frames", options.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
  play->add_option_function<std::string>(
      "--screenshot", [&options](const std::string& f) { options.screenshot = f; }, "Write the last frame as a PNG");
  play->add_option_function<std::string>(
      "--record", [&options](const std::string& f) { options.record = f; }, "Write the session's inputs as a sim script");
  play->add_option_function<std::string>(
      "--script", [&options](const std::string& f) { options.script = f; },
      "Play a sim script's actions in the window, to watch a scripted or recorded run");
  play->add_option_function<std::string>(
      "--dump", [&options](const std::string& f) { options.dump = f; }, "Write a JSON dump of the world at the end");
  play->add_option_function<std::string>(
      "--size", [&options](const std::string& s) { parseSize(s, options); }, "Window size WIDTHxHEIGHT (default 1280x720)");
  play->add_option("--max-fps", options.maxFps, "Frame-rate cap (default 120; 0: none)")->check(CLI::NonNegativeNumber);
  play->add_flag("--mute", options.mute, "No sound");
  play->add_flag("--hidden", options.hidden, "Draw without showing the window");
  return play;
}

int runPlay(const PlayOptions& requested, std::ostream& out, std::ostream& err) {
  PlayOptions options = requested;
  // A recording replays with one fixed frame time, so a recorded session runs on one too.
  if (options.record && !options.frameTime) options.frameTime = 1.0f / 60.0f;
  if (options.screenshot && options.frames == 0) options.frames = 1;
  try {
    const auto buildList = loadBuildList(options.assets / "scenes.json");
    const SceneChoice choice = chooseScene(options.scene, buildList);
    Preferences prefs(options.prefs.empty() ? Preferences::defaultPath() : options.prefs);
    World world({.seed = options.seed, .preferences = &prefs, .logEcho = &err, .buildList = buildList});
    world.service<Settings>().setGame(options.settings);

    const std::optional<Script> script = options.script ? std::optional(Script::load(*options.script)) : std::nullopt;

    FrontEndOptions frontOptions;
    frontOptions.assets = options.assets;
    frontOptions.window = {.title = "Furtif", .width = options.width, .height = options.height,
                           .hidden = options.hidden, .vsync = !options.screenshot};
    frontOptions.sound = !options.mute && !options.screenshot;
    frontOptions.offscreen = options.screenshot.has_value();
    FrontEnd front(world, frontOptions);
    // Recording starts before the scene loads, which then lays its canvases out on the
    // headless default screen as the replay will; otherwise on the window's real size.
    if (options.record) front.startRecording();
    loadChosenScene(world, choice);

    using Clock = std::chrono::steady_clock;
    const double period = framePeriod(options);
    auto last = Clock::now();
    for (long long frame = 1; options.frames == 0 || frame <= options.frames; ++frame) {
      const auto started = Clock::now();
      if (!front.beginFrame()) break;
      const float realDelta = std::chrono::duration<float>(started - last).count();
      last = started;
      if (script) script->runFrame(frame, world);
      world.step(options.frameTime ? *options.frameTime : (frame == 1 ? 0.0f : realDelta));
      front.endFrame();
      const double spent = std::chrono::duration<double>(Clock::now() - started).count();
      if (period > spent) std::this_thread::sleep_for(std::chrono::duration<double>(period - spent));
    }

    if (options.screenshot) front.writeScreenshot(*options.screenshot);
    if (options.dump) writeDumpFile(world, *options.dump);
    if (options.record) {
      front.recorder()->write(*options.record);
      out << "recorded " << world.time().frameCount() << " frames; replay with:\n  furtif sim --scene "
          << (choice.index >= 0 ? std::to_string(choice.index) : choice.file.string()) << " --seed " << options.seed
          << " --dt " << std::setprecision(9) << *options.frameTime << " --frames " << world.time().frameCount()
          << " --prefs FRESH.sqlite3 --script " << options.record->string() << '\n';
    }
    return 0;
  } catch (const DisplayUnavailable& e) {
    err << "furtif play: no display (" << e.what() << "); to run without one use `furtif sim --scene "
        << options.scene << "`\n";
    return 1;
  } catch (...) {
    return reportFailure(err);
  }
}

}  // namespace furtif::front
