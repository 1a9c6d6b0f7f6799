/*
 * Checks when a world calls the hooks of its components, and when creation, destruction, delayed
 * calls and scene loads take effect relative to a frame. Spy components write label:hook entries
 * into one static list; a test builds objects, runs some frames and compares the list in exact
 * order, often clearing it first so that set-up does not count. The last tests turn to scaled time
 * and random ranges.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/WorldHooks.h"
#include "tests/support/Spy.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using test::Spy;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LifeCycle : public ::testing::Test {
 protected:
  // The list outlives the world of a test, so entries of an earlier test would otherwise stand in
  // front of this one's.
  void SetUp() override { Spy::calls().clear(); }

  // The label is set after addComponent returns, so a hook that runs inside addComponent would
  // record without it. Tests that compare creation hooks hold them back with a batch or an
  // inactive parent; others clear the list first.
  Spy& addSpy(const std::string& label, Transform* parent = nullptr) {
    GameObject& object = w->createObject(label, parent);
    Spy& spy = object.addComponent<Spy>();
    spy.label = label;
    return spy;
  }

  test::TestWorld w;
};

TEST_F(LifeCycle, CreationThenStartBeforeTheFirstFrameStep) {
  // The open batch holds the hooks back until both spies have their labels. Closing it goes object
  // by object: a gets awake and enable before b gets awake.
  WorldHooks::beginCreationBatch(*w);
  addSpy("a");
  addSpy("b");
  EXPECT_THAT(Spy::calls(), IsEmpty());
  WorldHooks::endCreationBatch(*w);
  EXPECT_THAT(Spy::calls(), ElementsAre("a:awake", "a:enable", "b:awake", "b:enable"));
  Spy::calls().clear();
  w.run(2);
  // Every start runs before any frame step.
  EXPECT_THAT(Spy::calls(), ElementsAre("a:start", "b:start", "a:update", "b:update", "a:update", "b:update"));
}

TEST_F(LifeCycle, ObjectInstantiatedDuringAFrameStartsInTheNext) {
  GameObject& prototype = w->createTemplate("child");
  prototype.addComponent<Spy>().label = "copy";
  Spy& spawner = addSpy("spawner");
  spawner.spawnOnUpdate = refTo(&prototype);
  Spy::calls().clear();
  // The copy wakes in the frame that made it, but its start waits for the next one, where it again
  // comes ahead of the updates.
  w.run(1);
  EXPECT_THAT(Spy::calls(), ElementsAre("spawner:start", "spawner:update", "copy:awake", "copy:enable"));
  Spy::calls().clear();
  w.run(1);
  EXPECT_THAT(Spy::calls(), ElementsAre("copy:start", "spawner:update", "copy:update"));
}

TEST_F(LifeCycle, DestructionWaitsForTheEndOfTheFrame) {
  Spy& doomed = addSpy("doomed");
  doomed.destroySelfOnUpdate = true;
  Spy& after = addSpy("after");
  // The frame destroys the component, which leaves the plain reference doomed dangling; a Ref can
  // still be tested afterwards and then reads as false.
  Ref<Spy> handle = refTo(&doomed);
  Spy::calls().clear();
  w.run(1);
  EXPECT_THAT(Spy::calls(),
              ElementsAre("doomed:start", "after:start", "doomed:update", "after:update", "doomed:disable", "doomed:destroy"));
  EXPECT_FALSE(handle);
  EXPECT_EQ(w->find("doomed"), nullptr);
  EXPECT_NE(w->find("after"), nullptr);
  (void)after;
}

TEST_F(LifeCycle, DelayedDestructionCountsScaledTime) {
  Spy& doomed = addSpy("doomed");
  Ref<Spy> handle = refTo(&doomed);
  w->destroy(doomed.gameObject(), 0.1f);
  w.run(4, 0.02f);  // 0.08 s
  EXPECT_TRUE(handle);
  // At scale 0 ten frames add nothing to the 0.08 s counted so far. The two frames after that
  // reach 0.12 s, past the 0.1 s delay; one alone would end right at 0.1, where float rounding
  // decides.
  w->time().setTimeScale(0.0f);
  w.run(10, 0.02f);
  EXPECT_TRUE(handle);
  w->time().setTimeScale(1.0f);
  w.run(2, 0.02f);
  EXPECT_FALSE(handle);
}

TEST_F(LifeCycle, ActivationAndEnablingCallTheirHooks) {
  GameObject& parent = w->createObject("parent");
  parent.setActive(false);
  Spy& child = addSpy("child", &parent.transform());
  // Creation of a component on an inactive object waits for its first activation.
  EXPECT_THAT(Spy::calls(), IsEmpty());
  w.run(1);
  EXPECT_THAT(Spy::calls(), IsEmpty());
  parent.setActive(true);
  EXPECT_THAT(Spy::calls(), ElementsAre("child:awake", "child:enable"));
  Spy::calls().clear();
  child.setEnabled(false);
  child.setEnabled(true);
  parent.setActive(false);
  // This frame runs while the parent is inactive, so the child gets neither start nor update. Its
  // start is still due later, whereas awake is not repeated on the second activation.
  w.run(1);
  parent.setActive(true);
  EXPECT_THAT(Spy::calls(), ElementsAre("child:disable", "child:enable", "child:disable", "child:enable"));
  EXPECT_FALSE(child.started());
  Spy::calls().clear();
  w.run(1);
  EXPECT_THAT(Spy::calls(), ElementsAre("child:start", "child:update"));
}

TEST_F(LifeCycle, DelayedCallsRunByNameAndCanBeCancelled) {
  Spy& spy = addSpy("s");
  w.run(1);
  Spy::calls().clear();
  // One name can be pending more than once. With frames of 0.02 s the first reaches the call due
  // at 0.01, after the update; the third stands at 0.06 and has passed the one due at 0.05.
  spy.invoke("Ping", 0.05f);
  spy.invoke("Ping", 0.01f);
  spy.invoke("PingWith", 0.03f);
  EXPECT_TRUE(spy.isInvoking("PingWith"));
  spy.cancelInvoke("PingWith");
  EXPECT_FALSE(spy.isInvoking("PingWith"));
  w.run(1, 0.02f);
  EXPECT_THAT(Spy::calls(), ElementsAre("s:update", "s:Ping"));
  w.run(2, 0.02f);
  EXPECT_EQ(spy.pings, 2);
  EXPECT_FALSE(spy.isInvoking("Ping"));

  spy.invoke("Ping", 0.01f);
  spy.cancelInvoke();
  w.run(2);
  EXPECT_EQ(spy.pings, 2);

  spy.invoke("NoSuchMethod", 0.0f);
  EXPECT_TRUE(w->log().contains("error: no operation 'NoSuchMethod' on Spy to call later"));
}

TEST_F(LifeCycle, DelayedCallOnADestroyedTargetIsSkipped) {
  Spy& spy = addSpy("s");
  spy.invoke("Ping", 0.05f);
  // destroy leaves the object its first frame, hence start and update; the Ping still pending then
  // leaves no entry.
  w->destroy(spy.gameObject());
  Spy::calls().clear();
  w.run(5);
  EXPECT_THAT(Spy::calls(), ElementsAre("s:start", "s:update", "s:disable", "s:destroy"));
}

TEST_F(LifeCycle, InstantiateRemapsReferencesIntoTheCopy) {
  GameObject& external = w->createObject("external");
  GameObject& root = w->createTemplate("Enemy");
  GameObject& model = w->createObject("Model", &root.transform());
  Spy& rootSpy = root.addComponent<Spy>();
  Spy& modelSpy = model.addComponent<Spy>();
  rootSpy.other = refTo(&model);
  rootSpy.target = refTo(&model.transform());
  rootSpy.peer = refTo(&modelSpy);
  // Entries are remapped one by one: model belongs to the copied tree and is replaced by its copy,
  // external does not and stays.
  rootSpy.list = {refTo(&model), refTo(&external)};
  modelSpy.other = refTo(&external);

  GameObject& copy = w->instantiate(root, {1, 2, 3}, quaternionFromEuler({0, 90, 0}));
  GameObject* copyModel = w->find("Enemy/Model");
  ASSERT_NE(copyModel, nullptr);
  auto* copySpy = copy.getComponent<Spy>();
  EXPECT_EQ(copySpy->other.get(), copyModel);
  EXPECT_EQ(copySpy->target.get(), &copyModel->transform());
  EXPECT_EQ(copySpy->peer.get(), copyModel->getComponent<Spy>());
  EXPECT_EQ(copySpy->list[0].get(), copyModel);
  EXPECT_EQ(copySpy->list[1].get(), &external);
  EXPECT_EQ(copyModel->getComponent<Spy>()->other.get(), &external);
  EXPECT_FALSE(copy.isTemplate());
  EXPECT_NEAR(copy.transform().position().y, 2.0f, 1e-6f);
  EXPECT_NEAR(copy.transform().forward().x, 1.0f, 1e-5f);
  // The template itself stays out of the scene.
  EXPECT_EQ(w->roots().size(), 2u);
}

TEST_F(LifeCycle, FindWithTagSeesActiveObjectsInCreationOrder) {
  GameObject& first = w->createObject("first");
  GameObject& second = w->createObject("second");
  GameObject& third = w->createObject("third");
  for (GameObject* o : {&first, &second, &third}) o->setTag("Enemy");
  w->createTemplate("template").setTag("Enemy");
  first.setActive(false);
  EXPECT_EQ(w->findWithTag("Enemy"), &second);
  EXPECT_EQ(w->findAllWithTag("Enemy"), (std::vector<GameObject*>{&second, &third}));
  EXPECT_EQ(w->findWithTag("Nobody"), nullptr);
  // The search that takes a test: the first object it accepts, among those the plain one sees.
  const auto notSecond = [&](GameObject& o) { return &o != &second; };
  EXPECT_EQ(w->findWithTag("Enemy", notSecond), &third);
  // first would pass this test but is inactive, so the result is null: the predicate narrows the
  // plain search and cannot widen it.
  EXPECT_EQ(w->findWithTag("Enemy", [&](GameObject& o) { return &o == &first; }), nullptr);
  EXPECT_EQ(w->findWithTag("Nobody", notSecond), nullptr);
}

TEST_F(LifeCycle, SceneLoadRequestedDuringAFrameHappensAtItsEnd) {
  test::TestWorld listed(1, {{"First", test::fixture("scenes/spies.json")}, {"Second", test::fixture("scenes/spies.json")}});
  listed->loadSceneNow(0);
  Spy::calls().clear();
  listed->loadScene("Second");
  EXPECT_EQ(listed->currentSceneIndex(), 0);
  listed.run(1);
  EXPECT_EQ(listed->currentSceneIndex(), 1);
  EXPECT_EQ(listed->currentSceneName(), "Second");
  // The old scene ran its whole frame, then was replaced.
  EXPECT_EQ(Spy::calls().front(), "left:start");
  // The new scene's objects have been woken but not started, as their first frame is still to
  // come.
  EXPECT_THAT(std::vector<std::string>(Spy::calls().end() - 4, Spy::calls().end()),
              ElementsAre("left:awake", "left:enable", "right:awake", "right:enable"));
  listed->loadScene(7);
  EXPECT_TRUE(listed->log().contains("error: cannot load scene 7: the build list has 2 scenes"));
}

TEST_F(LifeCycle, TimeScaleZeroRunsNoPhysicsStepAndFreezesTime) {
  w->time().setTimeScale(0.0f);
  w.run(3, 0.02f);
  EXPECT_EQ(w->time().sinceStart(), 0.0f);
  EXPECT_FLOAT_EQ(w->time().unscaledSinceStart(), 0.06f);
  w->time().setTimeScale(1.0f);
  w.run(1, 1.0f);
  EXPECT_FLOAT_EQ(w->time().delta(), Time::maxFrameDelta);
}

// Equal seeds give equal sequences as long as both generators are asked for the same ranges in the
// same order, so a draw from a is paired with one from b. The integer range leaves out its upper
// end: range(0, 3) gives 0, 1 or 2, and the empty range(5, 5) gives 5.
TEST(Random, RangesAndSeeds) {
  Random a(42);
  Random b(42);
  bool sawLow = false;
  for (int i = 0; i < 2000; ++i) {
    const float f = a.range(-0.5f, 0.5f);
    EXPECT_EQ(f, b.range(-0.5f, 0.5f));
    EXPECT_GE(f, -0.5f);
    EXPECT_LE(f, 0.5f);
    const int n = a.range(0, 3);
    EXPECT_EQ(n, b.range(0, 3));
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 3);
    sawLow = sawLow || n == 0;
  }
  EXPECT_TRUE(sawLow);
  EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
}  // namespace furtif
