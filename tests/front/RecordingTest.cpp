/*
 * Feeds SDL events to a hidden front end and checks what the session recorder and the ad card make
 * of them. The first test plays 40 scripted frames, writes the recording, runs it through the
 * headless `sim` command in another process and compares world dumps. The ad card tests share a
 * setup that shows a video over a scene with a button, then close the card by mouse or Escape and
 * look at the result delivered to the listener. SDL's mouse y runs down from the top, the game's
 * screen y up from the bottom, hence the subtractions from 240.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "engine/ads/LocalAds.h"
#include "engine/sim/WorldDump.h"
#include "front/AdCard.h"
#include "front/SessionRecorder.h"
#include "tests/front/ClickCounter.h"
#include "platform/Input.h"
#include "platform/UI.h"
#include "tests/front/FrontFixture.h"
#include "tests/front/SdlEvents.h"
#include "tests/support/RunFurtif.h"

namespace furtif::test {
namespace {

class RecordingTest : public FrontFixture {};

// A played session, recorded, replays headless to the same dump: touches on the joystick,
// keys, a drop-down chosen through its list, the screen size and the starting preferences.
TEST_F(RecordingTest, RecordedSessionReplaysToTheSameDump) {
  // Builds the world and front end by hand because the order matters: preferences first, then the
  // window, then recording, and the scene last, so the script covers the session from its starting
  // state.
  world = std::make_unique<TestWorld>();
  (*world)->prefs().setInt("Score", 250);
  (*world)->prefs().setString("lastArme", "gun");
  front::FrontEndOptions options;
  options.window = {.title = "furtif test", .width = 320, .height = 240, .hidden = true, .vsync = false};
  options.sound = false;
  try {
    front = std::make_unique<front::FrontEnd>(**world, options);
  } catch (const front::DisplayUnavailable& e) {
    GTEST_SKIP() << e.what();
  }
  front->startRecording();
  (*world)->loadSceneFileNow(frontFixture("Replay.json"));

  // The replay must step by this same float for the same number of frames, or the dumps drift
  // apart.
  const float dt = 1.0f / 60.0f;
  const int frames = 40;
  for (int frame = 1; frame <= frames; ++frame) {
    switch (frame) {
      case 3: pushMouse(SDL_MOUSEBUTTONDOWN, 220, 180); break;  // screen (220, 60): the knob
      case 5: pushMouse(SDL_MOUSEMOTION, 240, 170); break;
      case 6: pushMouse(SDL_MOUSEMOTION, 260, 165); break;
      case 12: pushMouse(SDL_MOUSEBUTTONUP, 260, 165); break;
      // D stays down until frame 16, while 2 gets a release with no press before it.
      case 14: pushKey(SDL_KEYDOWN, SDLK_d); pushKey(SDL_KEYUP, SDLK_2); break;
      case 16: pushKey(SDL_KEYUP, SDLK_d); break;
      case 20:  // open the list (screen (60, 210)), then take "Trois", two entries further down
        pushMouse(SDL_MOUSEBUTTONDOWN, 60, 30);
        pushMouse(SDL_MOUSEBUTTONUP, 60, 30);
        break;
      case 22:
        // Window y 120 is also screen y 120, 90 pixels below the click that opened the list.
        pushMouse(SDL_MOUSEBUTTONDOWN, 60, 120);
        pushMouse(SDL_MOUSEBUTTONUP, 60, 120);
        break;
      default: break;
    }
    // Events pushed above are already in SDL's queue when the frame begins, so they belong to this
    // frame's step.
    front->beginFrame();
    (*world)->step(dt);
    front->endFrame();
  }
  // Values count from 0, so 2 is the third entry. Without this check a missed click would still
  // give two equal dumps.
  ASSERT_EQ((*world)->find("HUD/Levels")->getComponent<Dropdown>()->value(), 2);
  ASSERT_NE((*world)->find("HUD/Knob")->transform().position(), Vector3(220.0f, 60.0f, 0.0f))
      << "the knob followed the finger, so the touches matter to the dump";

  const auto script = world->folder / "session.json";
  front->recorder()->write(script);
  std::ostringstream played;
  // The width sets the JSON indent; the replay's dump is printed with the same one below, so the
  // texts can be compared.
  played << std::setw(2) << dumpWorld(**world);
  const std::string scriptText = readText(script.string());
  EXPECT_NE(scriptText.find("\"touch\""), std::string::npos);
  EXPECT_NE(scriptText.find("\"choose\""), std::string::npos);
  EXPECT_NE(scriptText.find("\"screen\""), std::string::npos);

  std::ostringstream dtText;
  // Nine significant digits carry a float through text unchanged; the stream's default of six
  // would give the replay another time step.
  dtText << std::setprecision(9) << dt;
  const auto dump = world->folder / "replay.json";
  // The preferences file is a fresh one, so the score of 250 and the weapon can reach the replay
  // only through the script.
  const RunResult replay = runFurtif({"sim", "--scene", frontFixture("Replay.json").string(), "--seed", "1", "--dt",
                                      dtText.str(), "--frames", std::to_string(frames), "--prefs",
                                      (world->folder / "fresh.sqlite3").string(), "--script", script.string(),
                                      "--dump", dump.string(), "--quiet"});
  ASSERT_EQ(replay.status, 0) << replay.err;
  std::ostringstream replayed;
  // Parsing and printing again removes differences of layout in the file, leaving only differences
  // of content.
  replayed << std::setw(2) << nlohmann::json::parse(readText(dump.string()));
  EXPECT_EQ(played.str(), replayed.str());
}

// Starts with the card already up: the video is asked for before the single frame that setup runs.
class AdCardTest : public FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    // A skip inside the base SetUp returns from that function alone, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    open("Ui.json");
    auto& ads = LocalAds::of(**world);
    ads.initialize("1234", true);
    // The listener belongs to the scene's Counter; the callback collects results in order, so a
    // repeated delivery would show up in the comparisons.
    ads.addListener(*(*world)->find("Counter")->getComponent<ClickCounter>(),
                    {{}, [this](const std::string&, AdResult result) { results.push_back(result); }});
    ads.show("rewardedVideo");
    run(1);
  }
  std::vector<AdResult> results;
};

TEST_F(AdCardTest, CardCoversTheGameWhichGoesOnUnderIt) {
  ASSERT_TRUE(front->adCard().visible());
  EXPECT_LT(pixel(80, 120).g, 100) << "the green button is under the card";
  // Counts frames across the run to show that the card does not pause the world, and that waiting
  // alone yields no result.
  const long long before = (*world)->time().frameCount();
  run(3);
  EXPECT_EQ((*world)->time().frameCount(), before + 3);
  EXPECT_TRUE(results.empty());
}

TEST_F(AdCardTest, ClosingBeforeTheCountdownSkipsAndTapsDoNotReachTheGame) {
  // Asks the card for its close button, given in screen coordinates, so the test follows the
  // layout; y is flipped for SDL.
  const Rect close = front::AdCard::closeRect(320, 240);
  const int x = static_cast<int>(close.x + close.width / 2);
  const int y = 240 - static_cast<int>(close.y + close.height / 2);
  // This click comes first, while the card is still up, so the counter staying at 0 shows that the
  // card swallowed it.
  pushMouse(SDL_MOUSEBUTTONDOWN, 80, 120);  // on the button under the card
  pushMouse(SDL_MOUSEBUTTONUP, 80, 120);
  pushMouse(SDL_MOUSEBUTTONDOWN, x, y);
  pushMouse(SDL_MOUSEBUTTONUP, x, y);
  run(2);
  EXPECT_FALSE(front->adCard().visible());
  EXPECT_EQ((*world)->find("Counter")->getComponent<ClickCounter>()->count, 0);
  // A press let through without its release would linger here as a touch.
  EXPECT_TRUE((*world)->service<Input>().touches().empty());
  EXPECT_EQ(results, std::vector<AdResult>{AdResult::Skipped});
}

// A recorded session queues the card's result for the frame that asked for the video, which
// is how the headless service gives a show its result.
TEST_F(AdCardTest, AClosedCardIsRecordedAsTheResultOfItsShow) {
  run(1);
  // Recording starts after the video was asked for, so the frame checked below has to come from
  // the show, not from the recorder's start or the key press.
  front->startRecording();
  pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
  run(1);
  const auto& actions = front->recorder()->actions();
  const auto ad = std::find_if(actions.begin(), actions.end(), [](const nlohmann::json& a) { return a["do"] == "ad"; });
  ASSERT_NE(ad, actions.end());
  EXPECT_EQ((*ad)["result"], "Skipped");
  EXPECT_EQ((*ad)["frame"], 1) << "the show was asked for in frame 1";
  EXPECT_EQ(std::count_if(actions.begin(), actions.end(), [](const nlohmann::json& a) { return a["do"] == "key"; }), 0)
      << "Escape closed the card; the game never saw it";
}

TEST_F(AdCardTest, ClosingAfterTheCountdownFinishes) {
  // The countdown's length at 60 frames a second, plus two frames of margin against truncation and
  // rounding.
  run(static_cast<int>(front::AdCard::videoSeconds * 60) + 2);
  // Exact equality: the remaining time must stop at zero and not run below it.
  EXPECT_EQ(front->adCard().remaining(), 0.0f);
  pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
  run(2);
  EXPECT_FALSE(front->adCard().visible());
  EXPECT_EQ(results, std::vector<AdResult>{AdResult::Finished});
}

}  // namespace
}  // namespace furtif::test
