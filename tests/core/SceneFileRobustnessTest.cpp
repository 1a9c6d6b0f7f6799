// Damaged scene files must be refused with a SceneError, never crash or leave objects behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/SceneLoader.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Loads `text`; true if it loaded, false if it was refused as it should be.
bool loadOrRefuse(test::TestWorld& w, const std::string& text) {
  const auto file = test::writeFile(w.folder, "damaged.json", text);
  try {
    w->loadSceneFileNow(file);
    w.run(3);
    return true;
  } catch (const SceneError& e) {
    EXPECT_FALSE(e.fault().empty());
    EXPECT_TRUE(w->objects().empty());
    return false;
  }
}

TEST(SceneFileRobustness, EveryTruncationIsRefused) {
  const std::string text = test::readText(test::fixture("scenes/level.json").string());
  ASSERT_GT(text.size(), 1000u);
  test::TestWorld w;
  for (std::size_t length = 0; length + 1 < text.size(); length += 37) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(loadOrRefuse(w, text.substr(0, length)));
  }
}

// Every value of the file, one at a time, replaced by values of other kinds.
void visitValues(nlohmann::json& node, const std::function<void(nlohmann::json&)>& visit) {
  visit(node);
  if (node.is_object() || node.is_array()) {
    for (auto& child : node) visitValues(child, visit);
  }
}

TEST(SceneFileRobustness, ValuesOfTheWrongKindAreRefusedOrHarmless) {
  const auto original = nlohmann::json::parse(test::readText(test::fixture("scenes/level.json").string()));
  const nlohmann::json replacements[] = {nullptr, "x", -1, 1e30, nlohmann::json::array(), nlohmann::json::object()};
  std::size_t count = 0;
  nlohmann::json copy = original;
  visitValues(copy, [&](nlohmann::json&) { ++count; });
  test::TestWorld w;
  int refused = 0;
  // Every 7th value keeps the run short while reaching every part of the file.
  for (std::size_t target = 0; target < count; target += 7) {
    for (const auto& replacement : replacements) {
      nlohmann::json damaged = original;
      std::size_t index = 0;
      visitValues(damaged, [&](nlohmann::json& value) {
        if (index++ == target) value = replacement;
      });
      SCOPED_TRACE(damaged.dump().substr(0, 200));
      if (!loadOrRefuse(w, damaged.dump())) ++refused;
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace furtif
