// furtif: `furtif sim` runs a scene headless; `furtif play` opens the game window; `furtif check`
// checks Tiled maps.
//
// Built twice: `furtif`, the headless program, which links no SDL, GL or audio and hands
// `furtif play` to `furtif-play` (the same commands with the window front end linked in).
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "bot/BotCommand.h"
#include "check/CheckCommand.h"
#include "engine/core/AssetsFolder.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/sim/BakeCommand.h"
#include "engine/sim/CliOptions.h"
#include "engine/sim/SimRunner.h"
#include "platform/GameSettings.h"
#include "platform/Log.h"
#if defined(FURTIF_HAVE_FRONT) || defined(FURTIF_PLAY_PROGRAM)
#include "front/PlayCommand.h"
#endif
#ifdef FURTIF_PLAY_PROGRAM
#include "app/PlayLauncher.h"
#endif

namespace {

// The subcommands, one line each: what `furtif` alone or with an unknown command prints.
void printCommands(const CLI::App& app, std::ostream& out) {
  out << "usage: " << app.get_name() << " COMMAND [OPTIONS]   (" << app.get_name()
      << " COMMAND --help lists a command's options)\ncommands:\n";
  // The filter that accepts everything makes CLI11 return the registered subcommands; called
  // without one, get_subcommands returns just those found on the command line, as main uses it
  // below.
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    // Pads names so that descriptions start in one column: "sim" gets 5 spaces and "bake" 4, both
    // ending 10 characters in. A name of 7 or more letters still gets one space.
    out << "  " << command->get_name() << std::string(8 - std::min<std::size_t>(7, command->get_name().size()), ' ')
        << command->get_description() << '\n';
  }
}

// Nothing runs here: CLI11 keeps references into `sim` and writes through them while parsing, so
// `sim` must outlive the parse. An option left out keeps the value its field already has.
CLI::App* addSimCommand(CLI::App& app, furtif::SimOptions& sim) {
  namespace cli = furtif::cli;
  auto* command = app.add_subcommand("sim", "Run a scene headless with a fixed frame time, print a summary");
  command->add_option("--scene", sim.scene, "Build-list index, scene name, scene file (.json) or Tiled map (.tmj)")
      ->required()
      ->type_name("INDEX|NAME|FILE");
  cli::addFrames(*command, sim.frames, "Frames to run (1 to 10000000; default 60)");
  cli::addFrameTime(*command, furtif::parseSimFrameTime, [&sim](float dt) { sim.frameTime = dt; },
                    "Seconds per frame (above 0, at most 60; default 1/60)");
  cli::addSeed(*command, sim.seed);
  cli::addFile(*command, "--prefs", sim.prefs, "Preferences file (default: the user's data folder)");
  cli::addFile(*command, "--script", sim.script, "JSON script of per-frame actions (docs/sim.md)");
  cli::addFile(*command, "--dump", sim.dump, "Write a JSON dump of the world at the end (docs/sim.md)");
  command->add_flag("--quiet", sim.quiet, "Do not echo log lines");
  command->add_flag("--verbose", sim.verbose, "Echo the engine's debug lines too");
  return command;
}

// Unlike `sim`, `bake` can be given without `--scene`; the field then stays as BakeOptions
// initialises it.
CLI::App* addBakeCommand(CLI::App& app, furtif::BakeOptions& bake) {
  auto* command = app.add_subcommand("bake", "Bake the levels' navigation meshes into the navigation cache");
  command->add_option("--scene", bake.scene, "Only this scene: build-list index, scene name or scene file (.json)")
      ->type_name("INDEX|NAME|FILE");
  furtif::cli::addFile(*command, "--cache", bake.cache,
                       "Cache folder (default: $FURTIF_NAVMESH_CACHE, else the user's cache folder)");
  command->add_flag("--quiet", bake.quiet, "Print nothing but errors");
  return command;
}

}  // namespace

// Registers the commands, parses, then runs the chosen one and returns its status. A usage or
// settings fault returns 2.
int main(int argc, char** argv) {
  // Named as it was started, so that the commands it suggests work where they are pasted.
  const std::string program = argc > 0 && argv[0][0] != '\0' ? argv[0] : "furtif";
  CLI::App app{"Furtif, a top-down stealth-action game", program};
  app.set_version_flag("--version", std::string("furtif ") + FURTIF_VERSION, "Print the version and exit");
  // Lets an option of the main program follow the command, as in `furtif sim --scene 0
  // --connectivity-url URL`. Subcommands inherit this when they are created, so it has to precede
  // every add call below.
  app.fallthrough();
  app.failure_message([program](const CLI::App*, const CLI::Error& e) {
    return std::string("furtif: ") + e.what() + "\n(" + program + " COMMAND --help lists a command's options)\n";
  });
  std::string connectivityUrl;
  app.add_option("--connectivity-url", connectivityUrl, "Address of the connectivity check (http:// or https://)")
      ->type_name("URL");

  furtif::SimOptions sim;
  // Looked up once and copied into each command's options, so that all commands work on the same
  // folder.
  sim.assets = furtif::assetsFolder();
  CLI::App* simCommand = addSimCommand(app, sim);
  furtif::bot::BotOptions bot;
  bot.assets = sim.assets;
  CLI::App* botCommand = furtif::bot::addBotCommand(app, bot);
  furtif::check::CheckOptions check;
  check.assets = sim.assets;
  CLI::App* checkCommand = furtif::check::addCheckCommand(app, check);
  furtif::BakeOptions bake;
  bake.assets = sim.assets;
  CLI::App* bakeCommand = addBakeCommand(app, bake);

#ifdef FURTIF_HAVE_FRONT
  furtif::front::PlayOptions play;
  play.assets = sim.assets;
  play.program = argv[0];
  CLI::App* playCommand = furtif::front::addPlayCommand(app, play);
#endif
#ifdef FURTIF_PLAY_PROGRAM
  CLI::App* playForwarder = furtif::app::addPlayForwarder(app, furtif::front::playSummary);
#endif

  // ExtrasError derives from ParseError, so its handler has to come first or the general one would
  // take it.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ExtrasError& e) {
    // An unknown word where the command goes: say which commands there are.
    if (app.get_subcommands().empty()) {
      // With `furtif simm` the first leftover word is "simm", reported as an unknown command; with
      // `furtif --foo` it starts with a dash, and CLI11's own message is printed instead.
      const std::vector<std::string> extras = app.remaining();
      if (!extras.empty() && !extras.front().starts_with("-")) {
        std::cerr << "furtif: unknown command " << furtif::shownValue(extras.front()) << '\n';
      } else {
        std::cerr << "furtif: " << e.what() << '\n';
      }
      printCommands(app, std::cerr);
      return 2;
    }
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const CLI::ParseError& e) {
    // `--help` and `--version` arrive here as exceptions too: exit prints their text and gives 0.
    // CLI11's various error codes all become 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  // Reached when parsing succeeded without a command, for instance with no arguments at all.
  if (app.get_subcommands().empty()) {
    printCommands(app, std::cerr);
    return 2;
  }
#ifdef FURTIF_PLAY_PROGRAM
  // Comes before the settings are loaded because a successful call never returns: the front end
  // takes over the process and parses the untouched `argv` itself. A status comes back just when
  // it could not be started.
  if (*playForwarder) return furtif::app::execFrontEnd(FURTIF_PLAY_PROGRAM, argv, std::cerr);
#endif

  furtif::GameSettings settings;
  try {
    // Loaded for every command that gets this far, so unreadable settings stop `bake` and `check`
    // as well.
    settings = furtif::loadGameSettings(sim.assets / "settings.json", connectivityUrl);
  } catch (const furtif::SettingsError& e) {
    std::cerr << "furtif: " << e.what() << '\n';
    return 2;
  }

  // Levels load their navigation meshes from the cache `furtif bake` (and the build) fill.
  furtif::navmesh_cache::setProcessFolder(furtif::navmesh_cache::defaultFolder());
  // A CLI::App converts to true when its command was parsed; the first match in this order runs.
  if (*bakeCommand) return furtif::runBake(bake, std::cout, std::cerr);
  if (*simCommand) {
    sim.settings = settings;
    return furtif::runSim(sim, std::cout, std::cerr);
  }
  if (*botCommand) {
    bot.run.game = settings;
    return furtif::bot::runBot(bot, std::cout, std::cerr);
  }
  if (*checkCommand) return furtif::check::runCheck(check, std::cout, std::cerr);
#ifdef FURTIF_HAVE_FRONT
  if (*playCommand) {
    play.settings = settings;
    return furtif::front::runPlay(play, std::cout, std::cerr);
  }
#endif
  return 0;
}
