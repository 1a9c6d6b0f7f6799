// The immediate scene calls free objects at once; from a component's own frame step that would
// free the caller under itself, so inside a frame they are refused and name the deferred call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/Component.h"
#include "platform/Reflection.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

class ImmediateCaller : public Component {
 public:
  std::function<void(ImmediateCaller&)> onUpdate;
  int updates = 0;

 protected:
  void update() override {
    ++updates;
    if (onUpdate) onUpdate(*this);
  }
};

}  // namespace

FURTIF_COMPONENT(ImmediateCaller)

namespace {

using ::testing::HasSubstr;

struct ImmediateCall {
  const char* name;
  std::function<void(ImmediateCaller&, const std::filesystem::path& scene)> call;
  const char* advice;
};

TEST(ImmediateCalls, AreRefusedInsideAFrameAndNameTheDeferredCall) {
  const ImmediateCall cases[] = {
      {"loadSceneFileNow", [](ImmediateCaller& c, const auto& scene) { c.world().loadSceneFileNow(scene); },
       "refused inside a frame: use loadScene or reloadScene"},
      {"loadSceneNow", [](ImmediateCaller& c, const auto&) { c.world().loadSceneNow(0); },
       "refused inside a frame: use loadScene,"},
      {"destroyImmediate", [](ImmediateCaller& c, const auto&) { c.world().destroyImmediate(c.gameObject()); },
       "refused inside a frame: use destroy,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w(1, {{"Empty", test::fixture("scenes/spies.json")}});
    const auto scene = test::writeFile(w.folder, "other.json", R"({"objects": [{"name": "other"}]})");
    auto& caller = w->createObject("caller").addComponent<ImmediateCaller>();
    caller.onUpdate = [&](ImmediateCaller& self) { c.call(self, scene); };
    w.run(2);
    EXPECT_EQ(caller.updates, 2);  // still there for the second frame
    EXPECT_TRUE(w->find("caller"));
    ASSERT_FALSE(w->log().lines().empty());
    EXPECT_THAT(w->log().lines().back(), HasSubstr(c.name));
    EXPECT_THAT(w->log().lines().back(), HasSubstr(c.advice));
    // Outside a frame the same calls still work.
    w->destroyImmediate(*w->find("caller"));
    EXPECT_FALSE(w->find("caller"));
  }
}

}  // namespace
}  // namespace furtif
