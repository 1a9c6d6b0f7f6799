// furtif: `furtif sim` runs a scene headless; `furtif play` opens the game window.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "engine/sim/SimRunner.h"
#include "platform/GameSettings.h"
#ifdef FURTIF_HAVE_FRONT
#include "front/PlayCommand.h"
#endif

namespace {

std::filesystem::path assetsFolder() {
  if (const char* env = std::getenv("FURTIF_ASSETS")) return env;
  return FURTIF_ASSETS_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Furtif, a top-down stealth-action game"};
  app.require_subcommand(1);
  app.fallthrough();
  std::string connectivityUrl;
  app.add_option("--connectivity-url", connectivityUrl, "Address of the connectivity check (http:// or https://)");

  furtif::SimOptions sim;
  sim.assets = assetsFolder();
  std::string script;
  std::string dump;
  std::string prefs;
  auto* simCommand = app.add_subcommand("sim", "Run a scene headless with a fixed frame time");
  simCommand->add_option("--scene", sim.scene, "Build-list index, scene name or scene file (.json)")->required();
  simCommand->add_option("--frames", sim.frames, "Frames to run")->check(CLI::NonNegativeNumber);
  simCommand->add_option("--dt", sim.frameTime, "Seconds per frame")->check(CLI::NonNegativeNumber);
  simCommand->add_option("--seed", sim.seed, "Seed of the world's random generator");
  simCommand->add_option("--prefs", prefs, "Preferences file (default: the user's data folder)");
  simCommand->add_option("--script", script, "JSON script of per-frame actions");
  simCommand->add_option("--dump", dump, "Write a JSON dump of the world at the end");
  simCommand->add_flag("--quiet", sim.quiet, "Do not echo log lines");

#ifdef FURTIF_HAVE_FRONT
  furtif::front::PlayOptions play;
  play.assets = assetsFolder();
  CLI::App* playCommand = furtif::front::addPlayCommand(app, play);
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  furtif::GameSettings settings;
  try {
    settings = furtif::loadGameSettings(sim.assets / "settings.json", connectivityUrl);
  } catch (const furtif::SettingsError& e) {
    std::cerr << "furtif: " << e.what() << '\n';
    return 2;
  }

  if (*simCommand) {
    sim.settings = settings;
    if (!prefs.empty()) sim.prefs = prefs;
    if (!script.empty()) sim.script = script;
    if (!dump.empty()) sim.dump = dump;
    return furtif::runSim(sim, std::cout, std::cerr);
  }
#ifdef FURTIF_HAVE_FRONT
  if (*playCommand) {
    play.settings = settings;
    return furtif::front::runPlay(play, std::cout, std::cerr);
  }
#endif
  return 0;
}
