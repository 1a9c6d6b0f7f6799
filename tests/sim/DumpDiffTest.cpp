// The dump comparison names the first differing object and field.
#include <gtest/gtest.h>

#include "tests/support/DumpDiff.h"

namespace furtif {
namespace {

const std::string base = R"({"frames": 3, "log": [], "objects": [
  {"path": "Level", "position": [0, 0, 0], "components": []},
  {"path": "Level/Enemy[0]", "position": [1, 0, 2],
   "components": [{"type": "MeshRenderer", "fields": {"shape": 3}}, {"type": "NPC_Enemy", "fields": {"speed": 3.5}}]}
], "time": 0.05})";

// Swaps the first occurrence of from in a copy, so base itself stays whole. from must occur: find
// would otherwise give npos and replace would throw std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(DumpDiff, NamesTheFirstDifferingObjectAndField) {
  struct Case {
    std::string second;
    std::string difference;
  };
  // Objects pair up by index, not by path: with the first one removed, objects[0] 'Level' meets
  // 'Level/Enemy[0]' and is reported as a different object. The last two cases have no differing
  // value to name, so the report falls back to the line: an added space leaves the values equal,
  // and 'not json' cannot be parsed.
  for (const Case& c : {
           Case{replaced(base, "3.5", "3.25"), "objects[1] 'Level/Enemy[0]'.components[1] NPC_Enemy.fields.speed: 3.5 vs 3.25"},
           Case{replaced(base, "[1, 0, 2]", "[1, 0, 2.5]"), "objects[1] 'Level/Enemy[0]'.position[2]: 2 vs 2.5"},
           Case{replaced(base, "\"Level/Enemy[0]\"", "\"Level/Enemy[1]\""),
                "objects[1] 'Level/Enemy[0]' vs objects[1] 'Level/Enemy[1]': different objects"},
           Case{replaced(base, ", \"time\": 0.05", ", \"time\": 0.06"), "time: 0.05 vs 0.06"},
           Case{replaced(base, "\"shape\": 3}", "\"shape\": 3, \"cast\": true}"),
                "objects[1] 'Level/Enemy[0]'.components[0] MeshRenderer.fields.cast: only in the second"},
           Case{replaced(base, R"({"path": "Level", "position": [0, 0, 0], "components": []},)", ""),
                "objects[0] 'Level' vs objects[0] 'Level/Enemy[0]': different objects"},
           Case{replaced(base, "{\"frames\": 3,", "{\"frames\": 3,  "), "line 1 differs (same values, other bytes)"},
           Case{"not json", "line 1 differs"},
       }) {
    SCOPED_TRACE(c.difference);
    const auto found = test::firstDumpDifference(base, c.second);
    ASSERT_TRUE(found);
    // Compares the start alone, so the report may go on after the expected text.
    EXPECT_EQ(found->substr(0, c.difference.size()), c.difference);
  }
  // Equal texts give an empty result.
  EXPECT_FALSE(test::firstDumpDifference(base, base));
}

}  // namespace
}  // namespace furtif
