// The shipped menu scene clicked with the mouse in a hidden window: shop and back, then a level
// chosen in the drop-down and played, up to its confirmation.
#include <SDL.h>
#include <gtest/gtest.h>

#include "front/UiPointer.h"
#include "menu/NewMenu.h"
#include "platform/UI.h"
#include "tests/front/FrontFixture.h"
#include "tests/front/SdlEvents.h"

namespace furtif::test {
namespace {

constexpr int width = 1280;
constexpr int height = 720;

class MenuClick : public FrontFixture {
 protected:
  void SetUp() override {
    open("", width, height);
    if (!front) return;
    (*world)->loadSceneFileNow(asset("scenes/Menu.json"));
    run(1);
  }
  // A click at the centre of `path`'s rectangle, as the mouse gives it (window origin top-left).
  void click(const std::string& path, float dy = 0.0f) {
    GameObject* object = (*world)->find(path);
    ASSERT_NE(object, nullptr) << path;
    const Vector2 centre = object->getComponent<RectTransform>()->worldRect().center();
    const int x = static_cast<int>(centre.x);
    const int y = height - static_cast<int>(centre.y + dy);
    pushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    pushMouse(SDL_MOUSEBUTTONUP, x, y);
    run(1);
  }
  bool active(const std::string& path) { return (*world)->find(path)->activeInHierarchy(); }
};

TEST_F(MenuClick, ShopAndBack) {
  click("UI/Niveaux/Boutique");
  EXPECT_TRUE(active("UI/Boutique"));
  EXPECT_FALSE(active("UI/Niveaux"));
  click("UI/Boutique/Suivant");
  EXPECT_EQ((*world)->find("Menu")->getComponent<NewMenu>()->choix, 1);
  click("UI/Boutique/Retour");
  EXPECT_TRUE(active("UI/Niveaux"));
  EXPECT_FALSE(active("UI/Boutique"));
}

TEST_F(MenuClick, ChooseTheFirstLevelInTheListAndPlay) {
  const float entryHeight = (*world)->find("UI/Niveaux/Liste")->getComponent<RectTransform>()->worldRect().height;
  click("UI/Niveaux/Liste");
  ASSERT_TRUE(front->pointer().openList().has_value());
  click("UI/Niveaux/Liste", -2.0f * entryHeight);  // entries hang below, one row each: the second
  EXPECT_EQ((*world)->find("UI/Niveaux/Liste/Caption")->getComponent<Text>()->text, "NIVEAU 1");
  click("UI/Niveaux/Jouer");
  EXPECT_TRUE(active("UI/ValidationNiveau"));
  EXPECT_EQ((*world)->find("Menu")->getComponent<NewMenu>()->niveauChoix, 1);
}

}  // namespace
}  // namespace furtif::test
