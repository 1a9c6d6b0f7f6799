/*
 * Opens a UI scene and checks it from both ends: drawn pixels for labels, images, fades and list
 * entries, and the components' state after pushed mouse gestures. Events take effect on the next
 * run, and a press and release pushed together form a whole click within one frame. TextCache is
 * also tested directly, apart from the scene's labels.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "front/TextCache.h"
#include "front/UiPointer.h"
#include "platform/UI.h"
#include "tests/front/ClickCounter.h"
#include "tests/front/FrontFixture.h"
#include "tests/front/SdlEvents.h"

namespace furtif::test {
namespace {

class UiTest : public FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    if (IsSkipped()) return;
    open("Ui.json");
    run(1);
  }
  ClickCounter& counter() { return *(*world)->find("Counter")->getComponent<ClickCounter>(); }
  int brightPixels(int x0, int y0, int x1, int y1) {
    int bright = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgb p = pixel(x, y);
        // All three channels must be bright, so pure green or red areas do not count as text.
        if (p.r > 128 && p.g > 128 && p.b > 128) ++bright;
      }
    }
    return bright;
  }
};

TEST_F(UiTest, LabelsImagesAndFadesAreDrawn) {
  EXPECT_GT(brightPixels(60, 180, 260, 220), 150);  // "ACHETÉ"
  const Rgb button = pixel(80, 120);
  EXPECT_EQ(button.g, 255);
  EXPECT_EQ(button.r, 0);
  EXPECT_GT(pixel(30, 30).r, 250);

  (*world)->find("Canvas/Faded")->getComponent<Image>()->CrossFadeAlpha(0.0f, 0.0f);
  // Even a zero-length fade needs a frame drawn before the pixel can show it.
  run(1);
  EXPECT_LT(pixel(30, 30).r, 5);
}

TEST_F(UiTest, TextKeepsFrenchAccents) {
  front::TextCache text(FURTIF_FONT_FILE);
  // Gives the texture's width and height, or zeros when render returns null, so that failure is
  // reported without a null dereference.
  auto litRows = [&](const std::string& s) {
    const front::TextTexture* t = text.render(s, 40);
    EXPECT_NE(t, nullptr);
    return t ? std::pair{t->width, t->height} : std::pair{0, 0};
  };
  // Same line height; "É" is one glyph as wide as "E", not two bytes drawn as two boxes.
  const auto e = litRows("E");
  const auto acute = litRows("É");
  EXPECT_EQ(e.second, acute.second);
  EXPECT_EQ(e.first, acute.first);
  // The right-hand string shows the two UTF-8 bytes of É misread as two characters, so it must
  // come out wider.
  EXPECT_LT(litRows("ACHETÉ").first, litRows("ACHETÃ‰").first);
}

// Window points have their origin at the top-left: screen (x, y) is window (x, 240 - y).
TEST_F(UiTest, ButtonRunsItsBindingOnReleaseInside) {
  pushMouse(SDL_MOUSEBUTTONDOWN, 80, 120);
  run(1);
  EXPECT_EQ(counter().count, 0);
  pushMouse(SDL_MOUSEBUTTONUP, 82, 118);
  run(1);
  EXPECT_EQ(counter().count, 1);
  EXPECT_EQ(counter().lastArgument, 7);

  pushMouse(SDL_MOUSEBUTTONDOWN, 80, 120);
  pushMouse(SDL_MOUSEMOTION, 200, 20);
  pushMouse(SDL_MOUSEBUTTONUP, 200, 20);
  run(1);
  EXPECT_EQ(counter().count, 1) << "released outside: no click";
}

TEST_F(UiTest, DropdownOpensOnClickAndChoosesTheTappedEntry) {
  auto* dropdown = (*world)->find("Canvas/Levels")->getComponent<Dropdown>();
  auto* caption = (*world)->find("Canvas/Levels/Caption")->getComponent<Text>();
  EXPECT_EQ(caption->text, "Un");
  pushMouse(SDL_MOUSEBUTTONDOWN, 240, 120);
  pushMouse(SDL_MOUSEBUTTONUP, 240, 120);
  run(1);
  ASSERT_TRUE(front->pointer().openList().has_value());
  // Entries hang below the control, one control-height each: "Trois" spans y 15..45.
  EXPECT_GT(pixel(240, 30).r, 200);
  // Window y 210 is screen y 30, the middle of the third entry: at 30 pixels each, the entries
  // span 75..105, 45..75 and 15..45, hence value 2 counting from 0.
  pushMouse(SDL_MOUSEBUTTONDOWN, 240, 240 - 30);
  pushMouse(SDL_MOUSEBUTTONUP, 240, 240 - 30);
  run(1);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(caption->text, "Trois");
  EXPECT_FALSE(front->pointer().openList().has_value());
}

TEST_F(UiTest, TapOutsideAnOpenListOnlyClosesIt) {
  pushMouse(SDL_MOUSEBUTTONDOWN, 240, 120);
  pushMouse(SDL_MOUSEBUTTONUP, 240, 120);
  run(1);
  pushMouse(SDL_MOUSEBUTTONDOWN, 80, 120);  // over the button
  pushMouse(SDL_MOUSEBUTTONUP, 80, 120);
  run(1);
  // The tap is spent on closing the list: the button under it must not click and the dropdown must
  // keep its value.
  EXPECT_FALSE(front->pointer().openList().has_value());
  EXPECT_EQ(counter().count, 0);
  EXPECT_EQ((*world)->find("Canvas/Levels")->getComponent<Dropdown>()->value(), 0);
}

}  // namespace
}  // namespace furtif::test
