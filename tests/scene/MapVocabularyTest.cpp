// The map vocabulary's arithmetic, and its faults named in its own file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene/MapExpression.h"
#include "engine/scene/MapVocabulary.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/TiledMapImporter.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

// Gives the expressions below their values: height is 1 and the player's rotation is 90. A nullopt
// tells the evaluator that the name does not exist, which is how "width * 2" ends in an
// unknown-name fault.
std::optional<float> names(std::string_view name) {
  if (name == "height") return 1.0f;
  if (name == "Player.rotation") return 90.0f;
  return std::nullopt;
}

TEST(MapExpression, WorksOutWhatTemplatesWrite) {
  // With height 1, max(height, 2.5) / 2 is 1.25, and height / 2 minus that is 0.5 - 1.25 = -0.75,
  // so division binds before subtraction. yaw adds a quarter turn: yaw(90 - 90) gives 90 and
  // yaw(-90) gives 0.
  const std::pair<const char*, float> cases[] = {
      {"max(height, 2.5) / 2", 1.25f}, {"height / 2 - max(height, 2.5) / 2", -0.75f}, {"-height + 2 * 3", 5.0f},
      {"(1 + 2) * 3", 9.0f},           {"yaw(Player.rotation - 90)", 90.0f},           {"yaw(-90)", 0.0f},
      {"cosd(0) * 2", 2.0f},           {"min(3, height)", 1.0f}};
  for (const auto& [text, value] : cases) EXPECT_FLOAT_EQ(evaluateMapExpression(text, names), value) << text;
}

TEST(MapExpression, RefusesWhatItCannotWorkOut) {
  // "2 2" begins with a complete expression, so what is left over after it must be refused too. "1
  // / 0" is well formed and is refused for its result.
  const std::pair<const char*, const char*> cases[] = {
      {"1 +", "missing a value"},        {"width * 2", "unknown name 'width'"}, {"tan(1)", "unknown function 'tan'"},
      {"max(1)", "max takes 2 arguments"}, {"1 / 0", "not a finite number"}, {"(1", "expected ')'"},
      {"2 2", "unexpected '2'"}};
  for (const auto& [text, fault] : cases) {
    try {
      evaluateMapExpression(text, names);
      // Records the failure without leaving the test, so the remaining texts are still tried.
      ADD_FAILURE() << text;
    } catch (const MapExpressionError& e) {
      EXPECT_THAT(e.what(), HasSubstr(fault)) << text;
    }
  }
}

// The shipped vocabulary with one change, in a fresh assets folder.
std::filesystem::path changedVocabulary(const test::TempFolder& folder, const std::function<void(Json&)>& change) {
  // Call this once per temporary folder: copy_file throws when its target already exists.
  const auto assets = folder / "assets";
  std::filesystem::create_directories(assets / "levels");
  // The palette goes along unchanged because vocabulary colours can point into it, as
  // "palette:props.barrel" does below.
  std::filesystem::copy_file(test::asset("palette.json"), assets / "palette.json");
  Json vocabulary = readJsonFile(test::asset("levels/vocabulary.json"));
  change(vocabulary);
  // The unnamed stream is destroyed at the end of this statement, so the file is written out and
  // closed before a caller reads it.
  std::ofstream(assets / "levels/vocabulary.json") << vocabulary.dump(2);
  return assets;
}

TEST(MapVocabulary, FaultsAreNamedInTheVocabularyFile) {
  // The where is compared exactly, the fault as a part of the message. The Door case has a shape
  // and an object, so what it lacks is a place to go.
  const struct {
    const char* name;
    std::function<void(Json&)> change;
    const char* where;
    const char* fault;
  } cases[] = {
      {"unknownType", [](Json& v) { v["classes"]["Guard"]["properties"]["weapon"]["type"] = "Arme"; },
       "classes.Guard.properties.weapon.type", "unknown type 'Arme'"},
      {"classPlacedNowhere", [](Json& v) { v["classes"]["Door"] = {{"shape", {"rectangle"}}, {"object", Json::object()}}; },
       "classes.Door", "placed nowhere"},
      {"paletteEntryMissing", [](Json& v) { v["enums"]["PropKind"][0]["color"] = "palette:props.barrel"; },
       "enums.PropKind[0].color", "has no 'barrel'"},
      {"badShape", [](Json& v) { v["classes"]["Player"]["shape"] = {"circle"}; }, "classes.Player.shape[0]",
       "unknown shape"},
      {"misspeltKey", [](Json& v) { v["classes"]["Guard"]["nammed"] = true; }, "classes.Guard.nammed",
       "unknown key 'nammed' (expected about, editorColor, shape"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const auto assets = changedVocabulary(folder, c.change);
    try {
      MapVocabulary::read(assets);
      ADD_FAILURE() << "read";
    } catch (const SceneError& e) {
      EXPECT_EQ(e.file(), MapVocabulary::fileIn(assets));
      EXPECT_EQ(e.where(), c.where);
      EXPECT_THAT(e.fault(), HasSubstr(c.fault));
    }
  }
}

// A template that refers to what the object does not have is the vocabulary's fault, named at
// the template, when a map first uses the class.
TEST(MapVocabulary, ATemplateThatDoesNotFitIsNamedAtTheTemplate) {
  test::TempFolder folder;
  const auto assets = changedVocabulary(folder, [](Json& v) { v["classes"]["Guard"]["object"]["name"] = "{nickname}"; });
  // This read stays outside the try block: the unknown reference has to pass here and surface when
  // the import below meets a Guard. The error must then name the vocabulary file, although the map
  // was the file being imported.
  const MapVocabulary vocabulary = MapVocabulary::read(assets);
  try {
    importTiledMap(test::asset("levels/Niveau1.tmj"), test::asset(""), vocabulary);
    ADD_FAILURE() << "imported";
  } catch (const SceneError& e) {
    EXPECT_EQ(e.file(), MapVocabulary::fileIn(assets));
    EXPECT_EQ(e.where(), "classes.Guard.object");
    EXPECT_THAT(e.fault(), HasSubstr("unknown reference 'nickname'"));
  }
}

}  // namespace
}  // namespace furtif
