/*
 * Checks the play command from its options to the files and messages it leaves. Three tests call
 * runPlay in this process with string streams, so status and error text can be read directly: 0
 * for a finished run, 1 for no display, 2 for refused options. The last runs the built program as
 * a child process, then executes the replay command it printed and compares the two world dumps.
 * Files go into a temporary folder owned by the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <stb_image.h>

#include "front/PlayCommand.h"
#include <nlohmann/json.hpp>

#include "platform/Preferences.h"
#include "tests/front/FrontFixture.h"
#include "tests/support/RunFurtif.h"

namespace furtif::test {
namespace {

// Options for a short hidden run that succeeds where there is a display; a test changes the one
// field it is about. The fixed frame time keeps the run independent of the machine's speed.
front::PlayOptions screenshotRun(const TempFolder& folder) {
  front::PlayOptions options;
  options.assets = FURTIF_ASSETS_DIR;
  options.scene = frontFixture("Colours.json").string();
  options.prefs = folder / "prefs.sqlite3";
  options.frames = 3;
  options.frameTime = 1.0f / 60.0f;
  options.screenshot = folder / "shot.png";
  options.width = 320;
  options.height = 240;
  options.hidden = true;
  options.mute = true;
  return options;
}

TEST(PlayCommand, WritesAScreenshotOfTheLastFrame) {
  TempFolder folder;
  std::ostringstream out;
  std::ostringstream err;
  const int status = front::runPlay(screenshotRun(folder), out, err);
  // Status 1 alone could be another failure, so the message has to name the missing display before
  // the test is skipped.
  if (status == 1 && err.str().find("no display") != std::string::npos) GTEST_SKIP() << err.str();
  ASSERT_EQ(status, 0) << err.str();
  int width = 0;
  int height = 0;
  int channels = 0;
  // Asking for 3 channels makes stb_image return RGB whatever the file holds, which the offset
  // below relies on.
  unsigned char* png = stbi_load((folder / "shot.png").string().c_str(), &width, &height, &channels, 3);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  // Row 120, column 160, three bytes a pixel: (120 * 320 + 160) * 3 = 115680, the middle of the
  // picture, expected red.
  const unsigned char* centre = png + (120 * 320 + 160) * 3;
  EXPECT_GT(centre[0], 200);
  EXPECT_LT(centre[1], 30);
  stbi_image_free(png);
}

TEST(PlayCommand, BadScenesAndUnwritableFilesAreNamed) {
  TempFolder folder;
  front::PlayOptions options = screenshotRun(folder);
  options.scene = "NoSuchScene";
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(front::runPlay(options, out, err), 2);
  EXPECT_NE(err.str().find("no scene 'NoSuchScene'"), std::string::npos) << err.str();

  // Files that cannot be written are refused before the session, with the reason.
  const auto missing = folder / "missing";
  // Pairs a change to good options with the message it must cause. The lambdas capture by
  // reference, so `folder` and `missing` must outlive the loop.
  const std::pair<std::function<void(front::PlayOptions&)>, std::string> cases[] = {
      {[&](front::PlayOptions& o) { o.screenshot = missing / "shot.png"; },
       "--screenshot " + (missing / "shot.png").string() + ": the folder '" + missing.string() + "' does not exist"},
      {[&](front::PlayOptions& o) { o.screenshot = folder / "shot.jpg"; },
       "--screenshot writes PNG pictures only: give a file name ending in .png"},
      {[&](front::PlayOptions& o) { o.record = missing / "session.json"; },
       "--record " + (missing / "session.json").string() + ": the folder '" + missing.string() + "' does not exist"},
      {[&](front::PlayOptions& o) { o.dump = missing / "dump.json"; },
       "--dump " + (missing / "dump.json").string() + ": the folder '" + missing.string() + "' does not exist"},
  };
  for (const auto& [change, message] : cases) {
    // Starts again from good options, so that an earlier case's bad path cannot cause this one's
    // refusal.
    options = screenshotRun(folder);
    change(options);
    std::ostringstream err2;
    EXPECT_EQ(front::runPlay(options, out, err2), 2) << message;
    EXPECT_NE(err2.str().find(message), std::string::npos) << err2.str();
  }
  // A refusal must leave nothing behind, neither the missing folder nor a picture under the wrong
  // extension.
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(std::filesystem::exists(folder / "shot.jpg"));
}

TEST(PlayCommand, WithoutADisplaySaysHowToRunHeadless) {
  TempFolder folder;
  const char* display = std::getenv("DISPLAY");
  // Copied before unsetenv, since the pointer getenv gave may not survive a change to the
  // environment.
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  std::ostringstream out;
  std::ostringstream err;
  const int status = front::runPlay(screenshotRun(folder), out, err);
  // Put back before the checks, because later tests in this process need the display.
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  const std::string message = err.str();
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find("furtif play: no display"), std::string::npos) << message;
  EXPECT_NE(message.find("furtif sim --scene"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "one line: " << message;
}

}  // namespace
}  // namespace furtif::test

namespace furtif::test {
namespace {

// The whole path through the program: a recorded `furtif play` session (its own window size,
// preferences that were there before) replays under `furtif sim` to the dump play wrote.
TEST(PlayCommand, RecordedSessionReplaysThroughTheProgram) {
  // The child needs a real display; checking here gives a skip instead of a failed status below.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  TempFolder folder;
  {
    // The inner scope closes the store before the child process opens the same file.
    Preferences prefs(folder / "played.sqlite3");
    prefs.setInt("Score", 300);
    prefs.setString("Armes", "gun");
  }
  const std::string scene = frontFixture("Replay.json").string();
  // Mesa unloads its driver before a sanitized program's leak report, leaving its allocations
  // nameless and unsuppressible; this process holds the driver and checks the front end's own.
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  const std::string savedAsan = asanOptions ? asanOptions : "";
  // Options are joined by colons: an empty value becomes `detect_leaks=0`, while `a=1` becomes
  // `a=1:detect_leaks=0`. The child inherits this environment.
  setenv("ASAN_OPTIONS", (savedAsan + (savedAsan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  const RunResult played = runFurtif({"play", "--scene", scene, "--frames", "20", "--size", "320x240", "--hidden",
                                      "--mute", "--prefs", (folder / "played.sqlite3").string(), "--record",
                                      (folder / "session.json").string(), "--dump", (folder / "played.json").string()});
  // Restores the variable, or removes it if it was not set, so the change lasts for the recorded
  // run alone.
  if (asanOptions) setenv("ASAN_OPTIONS", savedAsan.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  ASSERT_EQ(played.status, 0) << played.err;
  const std::string script = readText((folder / "session.json").string());
  EXPECT_NE(script.find("\"screen\""), std::string::npos) << script;
  EXPECT_NE(script.find("\"Score\""), std::string::npos) << script;

  // The hint is pasted as it stands: the same program, a fresh store, the same dump file.
  const std::size_t hintAt = played.out.find("replay with:\n  ");
  ASSERT_NE(hintAt, std::string::npos) << played.out;
  // 15 is the length of the marker searched for above: 12 characters, the newline and two spaces.
  // What follows is cut at the end of its line.
  std::string hint = played.out.substr(hintAt + 15);
  hint = hint.substr(0, hint.find('\n'));
  // 0.0166666675 is 1/60 as a float in nine significant digits, enough to read back the same
  // float.
  EXPECT_NE(hint.find(" sim --scene " + scene + " --seed 1 --dt 0.0166666675 --frames 20"), std::string::npos) << hint;
  EXPECT_NE(hint.find("--dump " + (folder / "played.json").string()), std::string::npos) << hint;
  const auto played_dump = nlohmann::json::parse(readText((folder / "played.json").string()));
  // Parsed first, then deleted: the replay writes to the same path, and a leftover file would pass
  // for its result.
  std::filesystem::remove(folder / "played.json");
  // Working folder and TMPDIR both point into the test's folder, so files made relative to either
  // are removed with it.
  ASSERT_EQ(std::system(("cd " + folder.path().string() + " && TMPDIR=" + folder.path().string() + " " + hint +
                           " --quiet >/dev/null").c_str()), 0) << hint;
  const auto replayed_dump = nlohmann::json::parse(readText((folder / "played.json").string()));
  // Equal dumps could both lack the score; this shows that the value stored before the session
  // reached them.
  EXPECT_EQ(played_dump["preferences"]["Score"], 300);
  EXPECT_EQ(played_dump, replayed_dump);
}

}  // namespace
}  // namespace furtif::test
