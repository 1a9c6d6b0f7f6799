/*
 * Checks the UI components by loading small scenes into a test world and comparing the resulting
 * layout, captions, clicks and fades with figures worked out by hand. The expected positions rest
 * on one chain: the screen size gives the canvas a scale, the canvas size in units is the pixels
 * divided by that scale, and elements are anchored in those units but read back in pixels. A test
 * that resizes therefore sets the screen, runs a frame, and only then measures. Clicks are
 * observed through Spy, whose call list is shared between worlds and has to be emptied before a
 * count. Faulty scenes are expected to throw an error that carries both the place and the fault.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/SceneError.h"
#include "engine/sim/Script.h"
#include "platform/UI.h"
#include "tests/support/Spy.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Compares each axis within 0.001, because scaled positions are float products and need not be
// exact. The checks are non-fatal, so a wrong x does not hide a wrong y.
void expectNear(Vector2 actual, Vector2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

// Each test gets its own world with the scene freshly loaded, so destroying or moving objects in
// one test cannot affect the next.
class UiScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // The call list is static and outlives a test's world, so it is emptied before the scene
    // loads.
    test::Spy::calls().clear();
    // The pixel figures in the tests below assume this size, at which the scene's canvas has scale
    // 2 and measures 640 x 360 units.
    w->screen().width = 1280;
    w->screen().height = 720;
    w->loadSceneFileNow(test::fixture("scenes/ui.json"));
  }
  // Finds a component by its object's full path from the root. The path must exist and the object
  // must carry a T; the reference lasts only as long as that object does.
  template <class T>
  T& at(const char* path) {
    GameObject* object = w->find(path);
    EXPECT_NE(object, nullptr) << path;
    T* component = object->getComponent<T>();
    EXPECT_NE(component, nullptr) << path;
    return *component;
  }

  test::TestWorld w;
};

TEST_F(UiScene, ScreenSpaceCanvasMakesWorldPositionsScreenPixels) {
  auto& canvas = at<Canvas>("Canvas");
  // The canvas stands at the centre of the screen, 1280 / 2 and 720 / 2, and its scale of 2 is
  // what turns its children's units into pixels.
  EXPECT_EQ(canvas.transform().position(), Vector3(640, 360, 0));
  EXPECT_EQ(canvas.transform().lossyScale(), Vector3(2.0f));
  expectNear(canvas.sizeDelta(), {640, 360});

  // Anchored (10, 20) canvas units from the lower-left corner: pixels (20, 40).
  auto& corner = at<RectTransform>("Canvas/Corner");
  expectNear(Vector2(corner.transform().position()), {20, 40});
  const Rect pixels = corner.worldRect();
  EXPECT_EQ(pixels, (Rect{20, 40, 80, 60}));
  EXPECT_TRUE(corner.containsScreenPoint({21, 41}));
  // The right edge is excluded: the rectangle starts at 20 and is 80 wide, so x = 100 is already
  // outside.
  EXPECT_FALSE(corner.containsScreenPoint({100, 41}));

  // A band stretched across the top, 10 units in from each side, hanging 5 units down.
  auto& band = at<RectTransform>("Canvas/Band");
  // The width is 640 - 2 * 10 = 620 units. In pixels the band is 1240 x 100 and its lower edge
  // lies at 720 - 10 - 100 = 610.
  expectNear(band.size(), {620, 50});
  EXPECT_EQ(band.worldRect(), (Rect{20, 610, 1240, 100}));
  EXPECT_EQ(corner.canvas(), &canvas);
  EXPECT_EQ(at<RectTransform>("Canvas/Band/Score").canvas(), &canvas);
}

// The anchored position and the transform are two views of one place: a write to either must show
// in the other.
TEST_F(UiScene, AnchoredPositionFollowsTransformWrites) {
  auto& corner = at<RectTransform>("Canvas/Corner");
  corner.transform().setPosition({300, 200, 0});
  // The corner hangs from the canvas's lower left, so pixels (300, 200) divided by the scale of 2
  // give (150, 100) units.
  expectNear(corner.anchoredPosition(), {150, 100});
  corner.setAnchoredPosition({0, 0});
  expectNear(Vector2(corner.transform().position()), {0, 0});
}

TEST_F(UiScene, ResizedScreenKeepsAnchoredPositions) {
  auto& band = at<RectTransform>("Canvas/Band");
  auto& corner = at<RectTransform>("Canvas/Corner");
  w->screen().width = 1000;
  w->screen().height = 500;
  // The new size is measured after a frame has run, here and in the other resize tests.
  w.run(1);
  // This scene's canvas keeps its scale of 2 whatever the screen: 1000 x 500 pixels become 500 x
  // 250 units. That is why the corner's pixels stay at (20, 40).
  expectNear(at<Canvas>("Canvas").sizeDelta(), {500, 250});
  expectNear(corner.anchoredPosition(), {10, 20});
  expectNear(Vector2(corner.transform().position()), {20, 40});
  expectNear(band.anchoredPosition(), {0, -5});
  // The stretched band follows the new width, (500 - 2 * 10) * 2 = 960 pixels, and still hangs 10
  // pixels below the top: 500 - 10 - 100 = 390.
  EXPECT_EQ(band.worldRect(), (Rect{20, 390, 960, 100}));
}

// A dialog never shown before the resize: its button, placed by its position, keeps its offset
// from the centre, and one placed by an anchored position keeps its corner.
TEST(UiResize, ElementsFirstShownAfterAResizeStandWhereTheirPlaceSays) {
  test::TestWorld w;
  const auto file = test::writeFile(w.folder, "dialog.json", R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceHeight": 360}}], "children": [
      {"name": "Dialog", "active": false, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}],
       "children": [
        {"name": "Yes", "position": [-130, -60, 0], "components": [{"type": "RectTransform"}]},
        {"name": "Close", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [-50, -20]}}]}]}]}]})");
  w->screen().width = 1280;
  w->screen().height = 720;
  w->loadSceneFileNow(file);
  // This frame and the one after the resize run with the dialog inactive, so its children have
  // never been shown at either size when it is opened.
  w.run(1);
  w->screen().width = 720;
  w->screen().height = 1440;
  w.run(1);
  w->find("Canvas/Dialog")->setActive(true);
  w.run(1);
  // 720 x 1440 pixels held upright, 2 pixels per unit: a 360 x 720 canvas.
  expectNear(Vector2(w->find("Canvas/Dialog/Yes")->transform().position()), {360 - 260, 720 - 120});
  expectNear(Vector2(w->find("Canvas/Dialog/Close")->transform().position()), {720 - 100, 1440 - 40});
  // Turning back while the dialog is open must not build up an error: the same offsets, (-260,
  // -120) from the centre and (-100, -40) from the top-right corner, apply to the first size
  // again.
  w->screen().width = 1280;
  w->screen().height = 720;
  w.run(1);
  expectNear(Vector2(w->find("Canvas/Dialog/Yes")->transform().position()), {640 - 260, 360 - 120});
  expectNear(Vector2(w->find("Canvas/Dialog/Close")->transform().position()), {1280 - 100, 720 - 40});
}

// A panel laid out in a 600 x 300 box under a canvas that is 600 x 300, then 300 x 600, then
// 1200 x 600 units: it shrinks to half on the narrow screen and never grows; its veil covers
// the screen all the while.
TEST(UiResize, APanelShrinksUntilItsContentFits) {
  test::TestWorld w;
  const auto file = test::writeFile(w.folder, "panel.json", R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"scaleFactor": 2}}], "children": [
      {"name": "Panel", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "ShrinkToFit", "fields": {"content": [600, 300]}}],
       "children": [
        {"name": "Veil", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}]},
        {"name": "Right", "components": [
          {"type": "RectTransform", "fields": {"anchoredPosition": [250, 0], "sizeDelta": [100, 50]}}]}]}]}]})");
  // The screen size in pixels and the rectangle expected for the element "Right", also in pixels.
  struct Case {
    int width, height;
    Rect right;
  };
  // At scale 2 the second screen is 300 x 600 units, so the panel shrinks to half. Right's centre
  // then lies at 150 + 250 / 2 = 275 units and its width is 50, which puts its left edge at 250
  // units, or 500 pixels. On the third screen the scale stays 1: 600 + 250 - 50 = 800 units, or
  // 1600 pixels.
  for (const Case& c : {Case{1200, 600, {1000, 250, 200, 100}}, Case{600, 1200, {500, 575, 100, 50}},
                        Case{2400, 1200, {1600, 550, 200, 100}}}) {
    SCOPED_TRACE(c.width);
    w->screen().width = c.width;
    w->screen().height = c.height;
    // Loads only in the first round, once the screen has its size. The later rounds resize that
    // same world, so they test a panel that shrinks and then recovers.
    if (w->objects().empty()) w->loadSceneFileNow(file);
    w.run(1);
    // The veil is a child of the shrunken panel and stretched to it. It can fill the screen only
    // if the panel's own rectangle grows as its scale falls.
    const Rect veil = w->find("Canvas/Panel/Veil")->getComponent<RectTransform>()->worldRect();
    EXPECT_NEAR(veil.x, 0, 1e-3f);
    EXPECT_NEAR(veil.y, 0, 1e-3f);
    EXPECT_NEAR(veil.width, c.width, 1e-3f);
    EXPECT_NEAR(veil.height, c.height, 1e-3f);
    const Rect right = w->find("Canvas/Panel/Right")->getComponent<RectTransform>()->worldRect();
    expectNear(right.min(), c.right.min());
    expectNear(right.size(), c.right.size());
  }
  // The tighter axis decides: 300 / 600 = 0.5 across against 600 / 300 = 2 upwards. The next line
  // has the height decide, 100 / 300, and the last would give 10 but is capped at 1.
  EXPECT_FLOAT_EQ(ShrinkToFit::fittingScale({600, 300}, {300, 600}), 0.5f);
  EXPECT_FLOAT_EQ(ShrinkToFit::fittingScale({600, 300}, {600, 100}), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(ShrinkToFit::fittingScale({600, 300}, {6000, 3000}), 1.0f);
}

// One zero axis is enough for a refusal, even with a valid height beside it. The place names the
// second component, since indices count from 0.
TEST(UiResize, AShrinkToFitWithoutAContentSizeIsRefused) {
  test::expectSceneRefused(R"({"objects": [{"name": "Panel", "components": [
      {"type": "RectTransform"}, {"type": "ShrinkToFit", "fields": {"content": [0, 300]}}]}]})",
                           "objects[0].components[1]", "ShrinkToFit.content must be above 0 on both axes");
}

TEST_F(UiScene, GraphicsTextsAndSpritesComeFromTheSceneFile) {
  auto& image = at<Image>("Canvas/Corner");
  // Fatal, because the lines below read through the sprite.
  ASSERT_TRUE(image.sprite);
  EXPECT_EQ(image.sprite->name, "gun");
  EXPECT_EQ(image.sprite->textureRect().size(), Vector2(128, 64));
  EXPECT_EQ(image.drawnColor(), Color(1, 0, 0, 0.5f));
  auto& text = at<Text>("Canvas/Band/Score");
  EXPECT_EQ(text.text, "SCORE : 0");
  EXPECT_EQ(text.fontSize, 24);
  EXPECT_EQ(text.alignment, TextAnchor::MiddleLeft);
}

TEST_F(UiScene, DropdownCaptionShowsTheChosenEntry) {
  auto& levels = at<Dropdown>("Canvas/Levels");
  auto& caption = at<Text>("Canvas/Levels/Label");
  EXPECT_EQ(levels.value(), 1);
  EXPECT_EQ(caption.text, "NIVEAU 1");
  // Fatal, because the next line reads the third entry.
  ASSERT_EQ(levels.options.size(), 3u);
  EXPECT_EQ(levels.options[2].image->name, "gun");
  levels.choose(7);  // clamped to the last entry
  EXPECT_EQ(levels.value(), 2);
  EXPECT_EQ(caption.text, "NIVEAU 2");
  // Entry 2 was chosen before the clear. Once the list is refilled the caption shows the first new
  // entry, so a clear must also drop the old choice.
  levels.clearOptions();
  EXPECT_EQ(caption.text, "");
  levels.addOptions(std::vector<std::string>{"MENU", "NIVEAU 1"});
  EXPECT_EQ(caption.text, "MENU");
}

TEST_F(UiScene, PressRunsTheBoundOperationsOnlyWhenTheButtonCanBeClicked) {
  auto& button = at<Button>("Canvas/Ping");
  // Leaves only the presses below in the list.
  test::Spy::calls().clear();
  EXPECT_TRUE(button.press());
  // The operations run in the order they are bound, the one with an argument first.
  EXPECT_THAT(test::Spy::calls(), ElementsAre("target:PingWith 5", "target:Ping"));

  test::Spy::calls().clear();
  button.interactable = false;
  EXPECT_FALSE(button.press());
  button.interactable = true;
  button.gameObject().setActive(false);
  EXPECT_FALSE(button.press());
  // Covers both refused presses: one with the button not interactable, one with its object
  // inactive.
  EXPECT_TRUE(test::Spy::calls().empty());

  // A target gone since the load is skipped with a warning.
  button.gameObject().setActive(true);
  w->destroyImmediate(*w->find("Target"));
  // The result tells whether the button could be clicked, not whether its operations found a
  // target, so it is still true here.
  EXPECT_TRUE(button.press());
  EXPECT_TRUE(w->log().contains("warning: button 'Canvas/Ping': no Spy to call PingWith on"));

  // An object that took its place at the same path (a revived player) is driven instead.
  GameObject& successor = w->createObject("Target");
  // The new label tells the successor's calls apart from those of the destroyed target.
  successor.addComponent<test::Spy>().label = "successor";
  test::Spy::calls().clear();
  EXPECT_TRUE(button.press());
  EXPECT_THAT(test::Spy::calls(), ElementsAre("successor:PingWith 5", "successor:Ping"));
}

// Script actions go through the same controls as a player's click and name them by path. Each
// runFrame call carries out the actions of the frame it is given; the world itself is not advanced
// here.
TEST_F(UiScene, SimPressActionClicksByObjectPath) {
  const auto script = Script::parse(nlohmann::json::parse(R"({"actions": [
      {"frame": 1, "do": "press", "object": "Canvas/Ping"},
      {"frame": 2, "do": "choose", "object": "Canvas/Levels", "value": 0},
      {"frame": 3, "do": "press", "object": "Canvas/Nope"}]})"), "script.json");
  script.runFrame(1, *w);
  EXPECT_EQ(at<test::Spy>("Target").pings, 1);
  script.runFrame(2, *w);
  EXPECT_EQ(at<Text>("Canvas/Levels/Label").text, "MENU");
  try {
    script.runFrame(3, *w);
    FAIL() << "pressed a missing object";
  } catch (const SceneError& e) {
    // The error points at the third action in the script, counted from 0, and at its field
    // "object".
    EXPECT_EQ(e.where(), "actions[2].object");
    EXPECT_THAT(e.fault(), HasSubstr("no object 'Canvas/Nope'"));
  }
}

TEST(UiFade, CrossFadeAlphaRunsOnUnscaledTime) {
  test::TestWorld w;
  GameObject& object = w->createObject("knob");
  auto& image = object.addComponent<Image>();
  image.color = Color(1, 1, 1, 0.8f);
  // Stops game time, so any progress of the fade below must come from unscaled time.
  w->time().setTimeScale(0.0f);
  image.CrossFadeAlpha(0.0f, 1.0f);
  // 25 frames of 0.02 s make 0.5 s, half of the one-second fade. The drawn alpha is the product of
  // colour and fade, 0.8 * 0.5 = 0.4.
  w.run(25, 0.02f);
  EXPECT_NEAR(image.fadeAlpha(), 0.5f, 1e-4f);
  EXPECT_NEAR(image.drawnColor().a, 0.4f, 1e-4f);
  image.CrossFadeAlpha(1.0f, 0.5f);  // from where the last one stood
  // Another 0.5 s, the whole length of the second fade, so it must have arrived exactly and no
  // longer count as fading.
  w.run(25, 0.02f);
  EXPECT_FLOAT_EQ(image.fadeAlpha(), 1.0f);
  EXPECT_FALSE(image.fading());
  // A duration of zero takes effect within the call; no frame runs before the check.
  image.CrossFadeAlpha(0.25f, 0.0f);
  EXPECT_FLOAT_EQ(image.fadeAlpha(), 0.25f);
  EXPECT_EQ(image.color, Color(1, 1, 1, 0.8f));  // the colour's own alpha is kept
}

// One faulty component and the error it must cause. The name also serves as file name and test
// name, so it must be unique and made of letters and digits. Despite its name, `fields` holds the
// whole component object, type included.
struct BadUiCase {
  const char* name;
  const char* fields;
  const char* fault;
  // Makes a failing case print by its name instead of as raw bytes.
  friend void PrintTo(const BadUiCase& c, std::ostream* out) { *out << c.name; }
};

class BadUiFields : public ::testing::TestWithParam<BadUiCase> {};

TEST_P(BadUiFields, FailTheLoadWithThePlaceAndTheFault) {
  const BadUiCase& c = GetParam();
  test::TestWorld w;
  // The Target with its Spy is valid, so a button case fails only for the one thing wrong in its
  // binding. The component under test belongs to the second object, hence objects[1] in the
  // expected place.
  const std::string text = std::string(R"({"objects": [{"name": "Target", "components": [{"type": "Spy"}]},
      {"name": "Control", "components": [)") + c.fields + "]}]}";
  const auto file = test::writeFile(w.folder, std::string(c.name) + ".json", text);
  try {
    w->loadSceneFileNow(file);
    FAIL() << "loaded " << c.name;
  } catch (const SceneError& e) {
    // The trailing dot demands that the error name a field inside the component, not merely the
    // component.
    EXPECT_THAT(e.where(), HasSubstr("objects[1].components[0].fields."));
    EXPECT_THAT(e.fault(), HasSubstr(c.fault));
  }
}

// The button cases differ from a working binding in a single part: Ping takes no argument,
// PingWith needs an int, and the object, component and operation names must each exist.
INSTANTIATE_TEST_SUITE_P(
    Ui, BadUiFields,
    ::testing::Values(
        BadUiCase{"unknownSprite", R"({"type": "Image", "fields": {"sprite": "nope"}})", "unknown sprite 'nope'"},
        BadUiCase{"escapingSprite", R"({"type": "Image", "fields": {"sprite": "../scenes/x"}})", "bad sprite name"},
        BadUiCase{"unknownOperation",
                  R"({"type": "Button", "fields": {"onClick": [{"object": "Target", "component": "Spy", "operation": "Pong"}]}})",
                  "Spy has no operation 'Pong'"},
        BadUiCase{"missingArgument",
                  R"({"type": "Button", "fields": {"onClick": [{"object": "Target", "component": "Spy", "operation": "PingWith"}]}})",
                  "takes an int"},
        BadUiCase{"extraArgument",
                  R"({"type": "Button", "fields": {"onClick": [{"object": "Target", "component": "Spy", "operation": "Ping", "arg": 1}]}})",
                  "takes no argument"},
        BadUiCase{"unknownType",
                  R"({"type": "Button", "fields": {"onClick": [{"object": "Target", "component": "Spyy", "operation": "Ping"}]}})",
                  "unknown component type 'Spyy'"},
        BadUiCase{"danglingTarget",
                  R"({"type": "Button", "fields": {"onClick": [{"object": "Nobody", "component": "Spy", "operation": "Ping"}]}})",
                  "no object 'Nobody'"},
        BadUiCase{"badRect", R"({"type": "RectTransform", "fields": {"sizeDelta": [1]}})", "expected"}),
    [](const auto& info) { return std::string(info.param.name); });

// The content decides, not the extension: a file called .png that starts like a GIF is refused,
// and the message gives its path.
TEST(UiSprites, NotAPngIsAnErrorNamingTheFile) {
  test::TempFolder folder;
  const auto file = test::writeFile(folder, "fake.png", "GIF89a not a png at all");
  try {
    readPngSize(file);
    FAIL();
  } catch (const FieldError& e) {
    EXPECT_THAT(e.what(), HasSubstr(file.string()));
    EXPECT_THAT(e.what(), HasSubstr("not a PNG"));
  }
  // A direct lookup answers null where a scene naming such a sprite fails to load. The second name
  // is refused although a sprite "gun" exists, because it is written as a path.
  EXPECT_EQ(findSprite("no-such-sprite"), nullptr);
  EXPECT_EQ(findSprite("../sprites/gun"), nullptr);
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

// A canvas 360 units high; on a screen narrower than it is high the width decides instead, so an
// upright phone shows the UI at the size it shows held sideways.
TEST(UiCanvas, ScaleFollowsTheHeightUnlessTheScreenIsTooNarrowForTheLayout) {
  test::TestWorld w;
  const auto file = test::writeFile(w.folder, "canvas.json", R"({
    "objects": [{"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceHeight": 360}}],
      "children": [{"name": "Corner", "components": [{"type": "RectTransform", "fields": {
        "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [40, 30], "anchoredPosition": [10, 20]}}]}]}]})");
  // Loaded once, before the sizes are tried, so each factor below results from a resize.
  w->loadSceneFileNow(file);
  struct Case {
    int width, height;
    float factor;
  };
  // The factor is the shorter side divided by 360: 640 x 480 gives 480 / 360, 340 x 360 gives 340
  // / 360. The last two are one phone held both ways and share 1071 / 360.
  for (const Case& c : {Case{1280, 720, 2.0f}, Case{640, 480, 480.0f / 360.0f}, Case{500, 500, 500.0f / 360.0f},
                        Case{340, 360, 340.0f / 360.0f}, Case{720, 1280, 2.0f}, Case{1071, 2379, 1071.0f / 360.0f},
                        Case{2379, 1071, 1071.0f / 360.0f}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    w->screen().width = c.width;
    w->screen().height = c.height;
    w.run(1);
    const Canvas& canvas = *w->find("Canvas")->getComponent<Canvas>();
    EXPECT_FLOAT_EQ(canvas.effectiveScaleFactor(), c.factor);
    expectNear(canvas.sizeDelta(), Vector2(c.width, c.height) / c.factor);
    // The layout can count on 360 units along both axes; the slack only absorbs float rounding.
    EXPECT_GE(std::min(canvas.sizeDelta().x, canvas.sizeDelta().y), 360.0f - 1e-2f);
    // The corner stays 10 x 20 units in from the lower left, whatever the scale.
    expectNear(Vector2(w->find("Canvas/Corner")->transform().position()), Vector2(10, 20) * c.factor);
  }
}

// A template's button names its target by a path inside the template. After instantiation that
// binding must lead to the copy's own child, even though the copy now hangs under the canvas.
TEST(UiTemplates, InstantiatedControlsPointIntoTheirCopy) {
  test::TestWorld w;
  const auto file = test::writeFile(w.folder, "dialog.json", R"({
    "templates": [{"name": "Dialog", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [-50, -20]}},
        {"type": "Button", "fields": {"onClick": [{"object": "Dialog/Answer", "component": "Spy", "operation": "Ping"}]}}],
      "children": [{"name": "Answer", "components": [{"type": "Spy", "fields": {"label": "answer"}}]}]}],
    "objects": [{"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceHeight": 360}}]}]})");
  w->screen().width = 1280;
  w->screen().height = 720;
  w->loadSceneFileNow(file);
  GameObject& canvas = *w->find("Canvas");
  EXPECT_FLOAT_EQ(canvas.getComponent<Canvas>()->effectiveScaleFactor(), 2.0f);
  GameObject& copy = w->instantiate(*w->findTemplate("Dialog"), &canvas.transform());
  // Anchored 50 units in from the top-right corner of a 640 × 360 canvas: pixels (1180, 680).
  EXPECT_EQ(Vector2(copy.transform().position()), Vector2(1180, 680));
  // Fatal, because the counts below mean nothing unless the press went through.
  ASSERT_TRUE(copy.getComponent<Button>()->press());
  EXPECT_EQ(copy.transform().children()[0]->gameObject().getComponent<test::Spy>()->pings, 1);
  // The template must stay untouched: a binding still tied to it would count the press here
  // instead of in the copy.
  EXPECT_EQ(w->findTemplate("Dialog")->transform().children()[0]->gameObject().getComponent<test::Spy>()->pings, 0);
}

}  // namespace
}  // namespace furtif
