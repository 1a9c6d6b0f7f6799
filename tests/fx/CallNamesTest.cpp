// Delayed calls and tween completion calls find their methods by name at run time: every name the
// game schedules must resolve on the component that schedules it.
#include <gtest/gtest.h>

#include <functional>

#include "ai/NPC_Enemy.h"
#include "fx/Anim_Rotate.h"
#include "player/PlayerBehavior.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

struct CallName {
  const char* name;
  const TypeInfo& (*type)();
  std::function<Component&(GameObject&)> add;
};

template <class T>
CallName callOn(const char* name) {
  return {name, &typeOf<T>, [](GameObject& o) -> Component& { return o.addComponent<T>(); }};
}

TEST(CallNames, EveryScheduledNameResolvesOnItsComponent) {
  const CallName names[] = {
      callOn<PlayerBehavior>("DoHitTest"),
      callOn<PlayerBehavior>("AttackOver"),
      callOn<NPC_Enemy>("AttackAction"),
      callOn<Anim_Rotate>("DoAction"),
  };
  for (const CallName& c : names) {
    SCOPED_TRACE(c.name);
    const OperationInfo* operation = c.type().findOperation(c.name);
    ASSERT_NE(operation, nullptr);
    EXPECT_FALSE(operation->takesInt);

    test::TestWorld w;
    GameObject& object = w->createObject("holder");
    object.setActive(false);  // no life-cycle work; only the name lookup
    Component& component = c.add(object);
    component.invoke(c.name, 1.0f);
    EXPECT_TRUE(component.isInvoking(c.name));
    EXPECT_TRUE(w->log().lines().empty());
  }
}

}  // namespace
}  // namespace furtif
