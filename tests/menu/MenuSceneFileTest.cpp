// Menu scene files the loader refuses, with the file, the place in it and the fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scene/SceneError.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

// Puts the component under test third, so faults are reported at `objects[2].components[0]`.
// "List" and "Label" are there to be bound to: a field given the wrong one of them finds an object
// that lacks the needed component.
std::string sceneWith(const std::string& component, const std::string& fields) {
  return R"({"objects": [{"name": "List", "components": [{"type": "Dropdown"}]},
                         {"name": "Label", "components": [{"type": "Text"}]},
                         {"name": "Menu", "components": [{"type": ")" +
         component + R"(", "fields": {)" + fields + "}}]}]}";
}

// Covers two kinds of fault: sprite and price lists that do not match entry for entry, and
// references that lead nowhere or to an object of the wrong kind.
TEST(MenuSceneFile, BadShopsAndListsAreRefused) {
  struct Case {
    const char* name;
    std::string scene;
    const char* message;
  };
  // The lengths are compared in both directions and for both menus. A `null` sprite counts as an
  // entry, so that row has two prices and fails on `Armes[1]` instead of on the count.
  for (const Case& c : {
           Case{"a price short", sceneWith("NewMenu", R"("Armes": ["gun", "ak47"], "Prix": [-300])"),
                "objects[2].components[0]: Armes has 2 entries but Prix has 1"},
           Case{"a price too many", sceneWith("Menu", R"("Armes": ["gun"], "Prix": [300, 700])"),
                "objects[2].components[0]: Armes has 1 entries but Prix has 2"},
           Case{"an entry without a sprite", sceneWith("NewMenu", R"("Armes": ["gun", null], "Prix": [-1, -2])"),
                "objects[2].components[0]: Armes[1] has no sprite"},
           Case{"an unknown sprite", sceneWith("NewMenu", R"("Armes": ["nothing"], "Prix": [-1])"),
                "objects[2].components[0].fields.Armes"},
           Case{"a list bound to a missing object", sceneWith("NewMenu", R"("niveaux": "Nowhere")"),
                "objects[2].components[0].fields.niveaux: dangling reference: no object 'Nowhere'"},
           Case{"a list bound to an object without one", sceneWith("NewMenu", R"("niveaux": "Label")"),
                "objects[2].components[0].fields.niveaux: dangling reference: 'Label' has no"},
           Case{"a caption that is no label", sceneWith("NewMenu", R"("niveauxChoix": "List")"),
                "objects[2].components[0].fields.niveauxChoix: dangling reference: 'List' has no"},
       }) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    const auto file = test::writeFile(w.folder, "menu.json", c.scene);
    try {
      w->loadSceneFileNow(file);
      // Reached only if nothing was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
      // The message must run without a gap from the quoted file through the place to the fault.
      // Some rows give just the start of the fault text.
      EXPECT_THAT(e.what(), HasSubstr("'" + file.string() + "': " + c.message));
    }
    // A refused file must leave no objects behind, not even the two valid ones listed before the
    // faulty one.
    EXPECT_TRUE(w->objects().empty());
  }
}

// Takes the same kind of fault through the command line, where it has to become exit status 2 and
// a message on the error output.
TEST(MenuSceneFile, TheProgramExitsWithStatusTwo) {
  test::TempFolder folder;
  // One sprite against an empty price list: an empty array is compared like any other and not
  // treated as "no prices given".
  const auto scene = test::writeFile(folder, "shop.json", sceneWith("NewMenu", R"("Armes": ["gun"], "Prix": [])"));
  const auto result = test::runFurtif({"sim", "--scene", scene.string(), "--frames", "1", "--prefs",
                                       (folder / "prefs.sqlite3").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr(scene.string() + "': objects[2].components[0]: Armes has 1 entries"));
}

}  // namespace
}  // namespace furtif
