#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stb_image.h>

#include "front/PlayCommand.h"
#include <nlohmann/json.hpp>

#include "platform/Preferences.h"
#include "tests/front/FrontFixture.h"
#include "tests/support/RunFurtif.h"

namespace furtif::test {
namespace {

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
  if (status == 1 && err.str().find("no display") != std::string::npos) GTEST_SKIP() << err.str();
  ASSERT_EQ(status, 0) << err.str();
  int width = 0;
  int height = 0;
  int channels = 0;
  unsigned char* png = stbi_load((folder / "shot.png").string().c_str(), &width, &height, &channels, 3);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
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

  options = screenshotRun(folder);
  options.screenshot = folder / "missing" / "shot.png";
  std::ostringstream err2;
  const int status = front::runPlay(options, out, err2);
  if (status == 1 && err2.str().find("no display") != std::string::npos) GTEST_SKIP();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err2.str().find("shot.png"), std::string::npos) << err2.str();
}

TEST(PlayCommand, WithoutADisplaySaysHowToRunHeadless) {
  TempFolder folder;
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  std::ostringstream out;
  std::ostringstream err;
  const int status = front::runPlay(screenshotRun(folder), out, err);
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
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  TempFolder folder;
  {
    Preferences prefs(folder / "played.sqlite3");
    prefs.setInt("Score", 300);
    prefs.setString("Armes", "gun");
  }
  const std::string scene = frontFixture("Replay.json").string();
  // Mesa unloads its driver before a sanitized program's leak report, leaving its allocations
  // nameless and unsuppressible; this process holds the driver and checks the front end's own.
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  const std::string savedAsan = asanOptions ? asanOptions : "";
  setenv("ASAN_OPTIONS", (savedAsan + (savedAsan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  const RunResult played = runFurtif({"play", "--scene", scene, "--frames", "20", "--size", "320x240", "--hidden",
                                      "--mute", "--prefs", (folder / "played.sqlite3").string(), "--record",
                                      (folder / "session.json").string(), "--dump", (folder / "played.json").string()});
  if (asanOptions) setenv("ASAN_OPTIONS", savedAsan.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  ASSERT_EQ(played.status, 0) << played.err;
  EXPECT_NE(played.out.find("furtif sim --scene " + scene + " --seed 1 --dt 0.0166666675 --frames 20"),
            std::string::npos) << played.out;
  const std::string script = readText((folder / "session.json").string());
  EXPECT_NE(script.find("\"screen\""), std::string::npos) << script;
  EXPECT_NE(script.find("\"Score\""), std::string::npos) << script;

  const RunResult replayed = runFurtif({"sim", "--scene", scene, "--seed", "1", "--dt", "0.0166666675", "--frames",
                                        "20", "--prefs", (folder / "fresh.sqlite3").string(), "--script",
                                        (folder / "session.json").string(), "--dump",
                                        (folder / "replayed.json").string(), "--quiet"});
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  auto played_dump = nlohmann::json::parse(readText((folder / "played.json").string()));
  auto replayed_dump = nlohmann::json::parse(readText((folder / "replayed.json").string()));
  EXPECT_EQ(played_dump["preferences"]["Score"], 300);
  EXPECT_EQ(played_dump, replayed_dump);
}

}  // namespace
}  // namespace furtif::test
