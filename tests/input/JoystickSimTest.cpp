// A scripted drag through `furtif sim`: the scene file sets the knob up, the script's touches
// drive it, the dump shows the deflection.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// The screen is sized in frame 1, before the finger lands in frame 2, so the touch meets a 1920 x
// 1080 layout. The last action is in frame 3 and six frames are run, so the dump shows a finger
// that is still down but no longer moving.
TEST(JoystickSim, AScriptedDragShowsInTheDump) {
  test::TempFolder folder;
  auto script = test::writeFile(folder, "drag.json", R"({"actions": [
    {"frame": 1, "do": "screen", "width": 1920, "height": 1080},
    {"frame": 2, "do": "touch", "id": 0, "x": 1000, "y": 500, "phase": "Began"},
    {"frame": 3, "do": "touch", "id": 0, "x": 1000, "y": 3000, "phase": "Moved"}
  ]})");
  auto dump = folder / "dump.json";
  auto result = test::runFurtif({"sim", "--scene", test::fixture("scenes/joystick.json").string(), "--frames", "6",
                                 "--dt", "0.02", "--prefs", (folder / "prefs.sqlite3").string(), "--script",
                                 script.string(), "--dump", dump.string(), "--quiet"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto world = nlohmann::json::parse(test::readText(dump.string()));
  // Points into world, so the parsed dump has to outlive it.
  const nlohmann::json* knob = nullptr;
  for (const auto& object : world["objects"]) {
    if (object["path"] == "HUD/Knob") knob = &object;
  }
  ASSERT_NE(knob, nullptr);
  for (const auto& component : (*knob)["components"]) {
    if (component["type"] != "NewJoystick") continue;
    // Numbers compare exactly, as doubles: the dump has to print the float as 1.05, for its
    // widened value, 1.04999995, would fail. The drag is 2500 pixels up, far past the cap.
    EXPECT_EQ(component["fields"]["NormalizedAxis"], nlohmann::json::parse("[0, 1.05]"));
    EXPECT_EQ(component["fields"]["Released"], false);
    EXPECT_EQ(component["fields"]["AnalogTouch"]["phase"], 2);  // held still since frame 3
    return;
  }
  ADD_FAILURE() << "no NewJoystick in the dump";
}

}  // namespace
}  // namespace furtif
