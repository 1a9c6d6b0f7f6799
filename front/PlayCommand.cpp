/*
 * Defines the play subcommand and runs it: a windowed game session with optional recording,
 * screenshot and world dump. addPlayCommand ties the options to a PlayOptions that parsing fills,
 * and runPlay works on a copy of it. The file options are checked first, then the session is
 * driven by the frame loop, and the requested outputs are written once the loop ends. Failures
 * become messages on the error stream and a return code.
 */
#include "front/PlayCommand.h"

#include <CLI/CLI.hpp>
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "engine/sim/ArgumentChecks.h"
#include "engine/sim/CliOptions.h"
#include "engine/sim/OutputFile.h"
#include "engine/sim/SimRunner.h"
#include "front/FrameLoop.h"
#include "front/FrontEnd.h"
#include "front/PlaySession.h"
#include "front/SessionRecorder.h"

namespace furtif::front {

namespace {

// Splits at the first x, so 1280x720 gives 1280 and 720. A fault in either half is reported as the
// one message about the whole value, because a complaint about half of it would not show the
// expected form.
void parseSize(const std::string& text, PlayOptions& options) {
  const std::size_t x = text.find_first_of("xX");
  const std::string fault = "--size must be WIDTHxHEIGHT, each a whole number from 64 to 16384 (got " +
                            shownValue(text) + ")";
  if (x == std::string::npos) throw std::invalid_argument(fault);
  try {
    options.width = static_cast<int>(parseWholeNumber(std::string_view(text).substr(0, x), "--size", 64, 16384));
    options.height = static_cast<int>(parseWholeNumber(std::string_view(text).substr(x + 1), "--size", 64, 16384));
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument(fault);
  }
}

// The screenshot is a PNG; another extension would put PNG bytes under a name that says otherwise.
std::filesystem::path pngFileName(const std::string& text) {
  std::filesystem::path file = parseFileName(text, "--screenshot");
  std::string extension = file.extension().string();
  // The characters pass as unsigned char because tolower is undefined for negative values. Only
  // this copy is lowered, so FILE.PNG is accepted and keeps its spelling.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension != ".png") {
    throw std::invalid_argument("--screenshot writes PNG pictures only: give a file name ending in .png (got " +
                                shownValue(text) + ")");
  }
  return file;
}

// A word as the shell reads it back: quoted unless it is plainly safe.
std::string shellWord(const std::string& word) {
  // strchr also finds the terminating zero, so a zero byte has to be excluded first. An empty word
  // is not plain either: unquoted it would vanish from the command.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) || (c != 0 && std::strchr("_./=:+,-@%", c));
  });
  if (plain) return word;
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
  // quote added and the quoting opened again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What `furtif sim` needs to replay a recorded session, as a command to paste where the
// program was started from: the same program, a fresh preferences store, the same dump.
std::string replayCommand(const PlayOptions& options, const SceneChoice& choice, long long frames) {
  // Nine significant digits are enough to read back the same float, so the replay steps by the
  // identical time; 1/60 prints as 0.0166666675. The options must hold both a frame time and a
  // record file, which runPlay ensures before calling. A negative scene index means the scene is
  // named by its file.
  std::ostringstream command;
  command << shellWord(options.program) << " sim --scene "
          << shellWord(choice.index >= 0 ? std::to_string(choice.index) : choice.file.string()) << " --seed "
          << options.seed << " --dt " << std::setprecision(9) << *options.frameTime << " --frames " << frames
          << " --prefs \"$(mktemp -u -t furtif-replay-XXXXXX.sqlite3)\" --script "
          << shellWord(options.record->string());
  if (options.dump) command << " --dump " << shellWord(options.dump->string());
  return command.str();
}

// The outputs are checked before the session, which a missing folder would otherwise lose.
void checkFiles(const PlayOptions& options) {
  // The PNG rule is applied here as well as during parsing, so it also holds for options that were
  // filled in some other way.
  if (options.screenshot) requireOutputFolder(pngFileName(options.screenshot->string()), "--screenshot");
  if (options.record) requireOutputFolder(*options.record, "--record");
  if (options.dump) requireOutputFolder(*options.dump, "--dump");
  if (options.script) refuseFolder(*options.script, "--script");
}

// Seconds each frame should last at least: the fixed frame time when the game runs on one
// (so it plays at its own speed), else the frame-rate cap.
double framePeriod(const PlayOptions& options) {
  // A fixed step of 1/60 with a cap of 120 waits 1/60, while a cap of 30 stretches it to 1/30,
  // slower than the game's own speed. A screenshot run has no minimum and goes as fast as it can;
  // a cap of 0 sets none.
  const double cap = options.maxFps > 0 ? 1.0 / options.maxFps : 0.0;
  if (options.frameTime && !options.screenshot) return std::max<double>(*options.frameTime, cap);
  return options.screenshot ? 0.0 : cap;
}

}  // namespace

// The callbacks keep a reference to options and write to it during parsing, so it must outlive the
// app's parse.
CLI::App* addPlayCommand(CLI::App& app, PlayOptions& options) {
  auto* play = app.add_subcommand("play", playSummary);
  play->add_option("--scene", options.scene, "Build-list index, scene name, scene file (.json) or Tiled map (.tmj); default 0")
      ->type_name("INDEX|NAME|FILE");
  cli::addFile(*play, "--prefs", options.prefs, "Preferences file (default: the user's data folder)");
  cli::addSeed(*play, options.seed);
  cli::addFrameTime(*play, parsePlayFrameTime, [&options](float dt) { options.frameTime = dt; },
                    "Fixed seconds per frame, above 0, at most 1/3 (default: real time)");
  cli::addFrames(*play, options.frames, "Stop after N frames, 1 to 10000000 (default: when the window closes)");
  cli::addChecked(*play, "--screenshot", "Write the last frame as a PNG (FILE.png)",
                  [&options](const std::string& f) { options.screenshot = pngFileName(f); })
      ->type_name("FILE.png");
  cli::addFile(*play, "--record", options.record, "Write the session's inputs as a sim script");
  cli::addFile(*play, "--script", options.script,
               "Play a sim script's actions in the window, to watch a scripted or recorded run");
  cli::addFile(*play, "--dump", options.dump, "Write a JSON dump of the world at the end");
  cli::addChecked(*play, "--size", "Window size WIDTHxHEIGHT, each from 64 to 16384 (default 1280x720)",
                  [&options](const std::string& s) { parseSize(s, options); })
      ->type_name("WxH");
  cli::addChecked(*play, "--max-fps", "Frame-rate cap, 0 to 1000 (default 120; 0: none)",
                  [&options](const std::string& t) {
                    options.maxFps = static_cast<int>(parseWholeNumber(t, "--max-fps", 0, 1000));
                  })
      ->type_name("N");
  play->add_flag("--mute", options.mute, "No sound");
  play->add_flag("--hidden", options.hidden, "Draw without showing the window");
  play->add_flag("--verbose", options.verbose, "Echo the engine's debug lines too");
  return play;
}

int runPlay(const PlayOptions& requested, std::ostream& out, std::ostream& err) {
  PlayOptions options = requested;
  // A recording replays with one fixed frame time, so a recorded session runs on one too.
  if (options.record && !options.frameTime) options.frameTime = 1.0f / 60.0f;
  // Zero frames means running until the window closes; a screenshot run without a count draws one
  // frame and ends.
  if (options.screenshot && options.frames == 0) options.frames = 1;
  try {
    checkFiles(options);
    // The session lives inside the try block, so its start-up failures reach the handlers below,
    // and it is still alive while the outputs are written from it.
    PlaySession session(options, err);
    runFrameLoop([&session] { return session.frame(); }, framePeriod(options), {});

    World& world = session.world();
    if (options.screenshot) session.front().writeScreenshot(*options.screenshot);
    if (options.dump) writeDumpFile(world, *options.dump);
    if (options.record) {
      session.front().recorder()->write(*options.record);
      // The frame count goes into the command, so the replay stops where the recording did.
      out << "recorded " << world.time().frameCount() << " frames; replay with:\n  "
          << replayCommand(options, session.scene(), world.time().frameCount()) << '\n';
    }
    return 0;
  } catch (const DisplayUnavailable& e) {
    // Caught ahead of the general handler so the user is pointed to the sim command, which needs
    // no display. The options are declared outside the try block so that this message can use
    // them.
    err << "furtif play: no display (" << e.what() << "); to run without one use `" << shellWord(options.program)
        << " sim --scene " << shellWord(options.scene) << "`\n";
    return 1;
  } catch (...) {
    return reportFailure(err);
  }
}

}  // namespace furtif::front
