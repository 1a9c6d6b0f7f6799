// Every menu panel and the level's HUD on the screens a phone shows when it is turned, and on
// the sizes it passes between: each element stays on the screen, keeps its distance to the
// corner, edge or centre it hangs from (in canvas units, as on the desktop's 1280 x 720) and
// leaves its neighbours room. A world that turns from one size to the next must show what a
// world loaded at that size shows, whether a panel was opened before the turn or only after.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/SceneLoader.h"
#include "platform/GameObject.h"
#include "platform/GameSettings.h"
#include "platform/UI.h"
#include "tests/support/HttpServers.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

struct ScreenSize {
  const char* name;
  int width;
  int height;
};

// A 412 x 915 CSS-pixel phone at a device pixel ratio of 2.6, both ways up, the desktop's
// window, a wider one, and sizes in between (a square, and each way up with the other side
// shorter).
const ScreenSize kDesktop{"desktop", 1280, 720};
const std::vector<ScreenSize> kScreens = {
    {"phone upright", 1071, 2379},         {"phone on its side", 2379, 1071}, {"upright, shorter", 1071, 1600},
    {"square", 1600, 1600},                {"on its side, narrower", 1250, 1071},
    {"on its side, wider", 1800, 1071},    kDesktop,
};

// What an element hangs from: its distance to that place, in its own units (canvas units, or
// those of a panel that shrank to fit), is the same on every screen. Left keeps the distance to
// the left edge and rises with a taller screen (the knob's resting place).
enum class Anchor { Centre, Top, Bottom, TopLeft, TopRight, BottomRight, Left };

struct Element {
  std::string path;
  Anchor anchor = Anchor::Centre;
  // Drawn over or under its neighbours on purpose (a backdrop, a shadow, a picture in its frame).
  bool layered = false;
};

struct View {
  std::string name;
  std::string scene;
  std::vector<std::string> show;  // activated in this order to open the view
  std::vector<std::string> hide;
  std::vector<Element> elements;
  // Frames of 0.02 s the game runs after the opening, for a view the game shows in its own time.
  int settle = 1;
};

void PrintTo(const View& view, std::ostream* out) { *out << view.name; }

std::vector<Element> centred(const std::string& parent, std::initializer_list<const char*> names) {
  std::vector<Element> out;
  for (const char* name : names) out.push_back({parent + "/" + name});
  return out;
}

std::vector<Element> operator+(std::vector<Element> a, const std::vector<Element>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Element> dialogElements(const std::string& dialog, std::initializer_list<const char*> buttons) {
  return std::vector<Element>{{dialog + "/Boite", Anchor::Centre, true}, {dialog + "/Message"}} +
         centred(dialog, buttons);
}

std::vector<Element> shopElements(const std::string& shop) {
  return centred(shop, {"Titre", "Aide", "Precedent", "Suivant", "Prix", "Acheter", "Retour"}) +
         std::vector<Element>{{shop + "/Vitrine", Anchor::Centre, true}, {shop + "/Image1", Anchor::Centre, true}};
}

std::vector<Element> optionElements() {
  std::vector<Element> out = centred("UI/Options", {"Titre", "Touches", "ParDefaut", "AncienMenu", "Retour"});
  for (const char* row : {"Volume", "Effets"}) {
    for (const char* part : {"Nom", "Moins", "Valeur", "Plus"}) out.push_back({std::string("UI/Options/") + row + part});
  }
  for (const char* row : {"Daltonien", "PleinEcran", "Commandes", "Marques"}) {
    for (const char* part : {"Nom", "Bouton"}) out.push_back({std::string("UI/Options/") + row + part});
  }
  return out;
}

std::vector<View> views() {
  const std::vector<Element> menuHeader = {{"UI/Score", Anchor::TopRight}, {"UI/Titre"}, {"UI/SousTitre"}};
  std::vector<View> out = {
      {"menu, level list", "Menu", {}, {},
       menuHeader + centred("UI/Niveaux",
                            {"Choix", "Liste", "Jouer", "Continuer", "Nouvelle", "Arene", "Boutique", "Options"})},
      {"menu, level confirmation", "Menu", {"UI/ValidationNiveau"}, {"UI/Niveaux"},
       dialogElements("UI/ValidationNiveau", {"Oui", "Non"})},
      {"menu, shop", "Menu", {"UI/Boutique"}, {"UI/Niveaux"}, menuHeader + shopElements("UI/Boutique")},
      {"menu, purchase confirmation", "Menu", {"UI/Boutique", "UI/ValidationAchat"}, {"UI/Niveaux"},
       dialogElements("UI/ValidationAchat", {"Oui", "Non"})},
      {"menu, no connection", "Menu", {"UI/PasDeConnexion"}, {"UI/Niveaux"},
       dialogElements("UI/PasDeConnexion", {"Ok"})},
      {"menu, error", "Menu", {"UI/Erreur404"}, {"UI/Niveaux"}, dialogElements("UI/Erreur404", {"Ok"})},
      {"menu, options", "Menu", {"UI/Options"}, {"UI/Niveaux"}, optionElements()},
  };
  const std::vector<Element> olderHeader = {{"UI/Score", Anchor::TopRight}, {"UI/Titre"}, {"UI/SousTitre"}};
  const std::vector<Element> olderButtons = centred("UI/Menu", {"Jouer", "VoirArmes", "VoirOptions"});
  out.push_back({"older menu, level picker", "MenuClassique", {}, {},
                 olderHeader + olderButtons + centred("UI/Menu/ChoixNiveau", {"Aide", "Moins", "Niveau", "Plus"}) +
                     std::vector<Element>{{"UI/Menu/ChoixNiveau/Cadre", Anchor::Centre, true}}});
  out.push_back({"older menu, weapons", "MenuClassique", {"UI/Menu/Armes"}, {"UI/Menu/ChoixNiveau"},
                 olderHeader + olderButtons + centred("UI/Menu/Armes", {"Precedent", "Suivant", "Prix", "Acheter"}) +
                     std::vector<Element>{{"UI/Menu/Armes/Vitrine", Anchor::Centre, true},
                                          {"UI/Menu/Armes/Image", Anchor::Centre, true}}});
  out.push_back({"older menu, help", "MenuClassique", {"UI/Menu/Option"}, {"UI/Menu/ChoixNiveau"},
                 olderHeader + olderButtons + centred("UI/Menu/Option", {"Texte"})});
  out.push_back({"older menu, levels", "MenuClassique", {"UI/Niveaux"}, {"UI/Menu"},
                 olderHeader + centred("UI/Niveaux", {"Texte", "Retour"})});
  const std::vector<Element> hudTop = {{"HUD/Score", Anchor::TopLeft},
                                       {"HUD/ScoreBG", Anchor::TopLeft, true},
                                       {"HUD/BoutonPause", Anchor::TopRight},
                                       {"Title/Text", Anchor::Top}};
  const std::vector<Element> hudBottom = {{"HUD/Attack", Anchor::BottomRight}, {"Controls/Knob", Anchor::Left},
                                          {"Controls/KnobBackground", Anchor::Left, true}};
  std::vector<Element> weaponRow;
  for (const char* weapon : {"knife", "gun", "mitraillette", "ak47", "shotgun", "bazooka", "silencieux"}) {
    weaponRow.push_back({std::string("HUD/Images/Img_") + weapon, Anchor::Bottom});
  }
  out.push_back({"level, weapon row open", "Niveau1", {}, {}, hudTop + hudBottom + weaponRow});
  // The row folds into the summary three seconds after the start.
  out.push_back({"level, weapon row closed", "Niveau1", {}, {},
                 hudTop + hudBottom + std::vector<Element>{{"HUD/Summary/AllSelector", Anchor::BottomRight}}, 160});
  out.push_back({"level, revive offer", "Niveau1", {"HUD/RestartMessage", "HUD/RestartPub", "HUD/TextPub"},
                 {"HUD/Images"}, hudTop + centred("HUD", {"RestartMessage", "RestartPub", "TextPub"})});
  out.push_back({"level, video error", "Niveau1", {"HUD/Erreur"}, {}, hudTop + centred("HUD", {"Erreur"})});
  out.push_back({"level, pause", "Niveau1", {"MenuNiveau/Pause"}, {},
                 centred("MenuNiveau/Pause", {"Titre", "Score", "Reprendre", "Boutique", "Menu"})});
  out.push_back({"level, shop", "Niveau1", {"MenuNiveau/Boutique"}, {"HUD", "Controls"},
                 shopElements("MenuNiveau/Boutique")});
  out.push_back({"level, purchase confirmation", "Niveau1", {"MenuNiveau/Boutique", "MenuNiveau/ValidationAchat"},
                 {"HUD", "Controls"}, dialogElements("MenuNiveau/ValidationAchat", {"Oui", "Non"})});
  out.push_back({"level, no connection", "Niveau1", {"MenuNiveau/PasDeConnexion"}, {"HUD", "Controls"},
                 dialogElements("MenuNiveau/PasDeConnexion", {"Ok"})});
  return out;
}

// An element's place measured from what it hangs from, and its size, in canvas units.
std::string shown(Vector2 v) {
  std::ostringstream out;
  out << "(" << v.x << ", " << v.y << ")";
  return out.str();
}
std::string shown(const Rect& r) {
  std::ostringstream out;
  out << "[" << r.x << ", " << r.y << " to " << r.x + r.width << ", " << r.y + r.height << "]";
  return out.str();
}

struct Placement {
  Vector2 offset;
  Vector2 size;
};

class TurnedScreenLayout : public ::testing::TestWithParam<View> {
 protected:
  struct Game {
    test::TestWorld w{1, loadBuildList(test::asset("scenes.json"))};

    Game(const ScreenSize& screen, const View& view) {
      GameSettings settings;
      settings.connectivityUrl = test::closedPortUrl();
      w->service<Settings>().setGame(settings);
      w->prefs().setInt("Score", 5000);
      turn(screen);
      w->loadSceneNow(*w->sceneIndexOf(view.scene));
      w.run(1);
    }
    void turn(const ScreenSize& screen) {
      w->screen().width = screen.width;
      w->screen().height = screen.height;
      w.run(1);
    }
    void open(const View& view) {
      for (const auto& path : view.hide) object(path).setActive(false);
      for (const auto& path : view.show) object(path).setActive(true);
      w.run(view.settle);
    }
    GameObject& object(const std::string& path) {
      GameObject* found = w->find(path);
      if (!found) throw std::runtime_error("no object '" + path + "'");
      return *found;
    }
    RectTransform& element(const std::string& path) {
      auto* rect = object(path).getComponent<RectTransform>();
      if (!rect) throw std::runtime_error("'" + path + "' has no RectTransform");
      return *rect;
    }
    // Screen pixels of every element of the world that is shown.
    std::map<std::string, Rect> shownRects() {
      std::map<std::string, Rect> out;
      for (GameObject* o : w->objects()) {
        auto* rect = o->getComponent<RectTransform>();
        if (rect && o->activeInHierarchy()) out[o->path()] = rect->worldRect();
      }
      return out;
    }
  };

  static Placement placementOf(Game& game, const Element& e) {
    RectTransform& rect = game.element(e.path);
    const Rect r = rect.worldRect();
    const float f = r.height / rect.rect().height;  // screen pixels per unit of this element
    const Vector2 screen(static_cast<float>(game.w->screen().width), static_cast<float>(game.w->screen().height));
    const Vector2 lo = r.min();
    const Vector2 hi = r.max();
    const Vector2 c = r.center();
    Vector2 offset;
    switch (e.anchor) {
      case Anchor::Centre: offset = c - screen * 0.5f; break;
      case Anchor::Top: offset = {c.x - screen.x * 0.5f, screen.y - hi.y}; break;
      case Anchor::TopLeft: offset = {lo.x, screen.y - hi.y}; break;
      case Anchor::TopRight: offset = screen - hi; break;
      case Anchor::BottomRight: offset = {screen.x - hi.x, lo.y}; break;
      case Anchor::Bottom: offset = {c.x - screen.x * 0.5f, lo.y}; break;
      case Anchor::Left: offset = {lo.x, 0.0f}; break;
    }
    return {offset / f, r.size() / f};
  }

  static bool overlap(const Rect& a, const Rect& b) {
    const float slack = 0.5f;  // pixels: touching edges are no overlap
    return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width && a.y + slack < b.y + b.height &&
           b.y + slack < a.y + a.height;
  }

  // The view's elements on `screen`: inside it, where the desktop puts them, apart. Each fault
  // is one line naming the screen and the element.
  void expectLaidOut(Game& game, const ScreenSize& screen, const std::map<std::string, Placement>& desktop) {
    const View& view = GetParam();
    const auto far = [](Vector2 a, Vector2 b) { return std::abs(a.x - b.x) > 0.05f || std::abs(a.y - b.y) > 0.05f; };
    std::vector<std::pair<std::string, Rect>> neighbours;
    for (const Element& e : view.elements) {
      ASSERT_TRUE(game.object(e.path).activeInHierarchy()) << e.path;
      const Rect r = game.element(e.path).worldRect();
      const float slack = 0.5f;
      if (r.x < -slack || r.y < -slack || r.x + r.width > screen.width + slack ||
          r.y + r.height > screen.height + slack) {
        ADD_FAILURE() << screen.name << ": " << e.path << " leaves the screen: " << shown(r);
      }
      const Placement now = placementOf(game, e);
      const Placement& then = desktop.at(e.path);
      if (far(now.offset, then.offset)) {
        ADD_FAILURE() << screen.name << ": " << e.path << " stands at " << shown(now.offset) << " from its anchor, not at "
                      << shown(then.offset);
      }
      if (far(now.size, then.size)) {
        ADD_FAILURE() << screen.name << ": " << e.path << " is " << shown(now.size) << " large, not " << shown(then.size);
      }
      if (!e.layered) neighbours.emplace_back(e.path, r);
    }
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
      for (std::size_t j = i + 1; j < neighbours.size(); ++j) {
        if (overlap(neighbours[i].second, neighbours[j].second)) {
          ADD_FAILURE() << screen.name << ": " << neighbours[i].first << " " << shown(neighbours[i].second) << " overlaps "
                        << neighbours[j].first << " " << shown(neighbours[j].second);
        }
      }
    }
  }

  std::map<std::string, Placement> desktopPlacements() {
    Game game(kDesktop, GetParam());
    game.open(GetParam());
    std::map<std::string, Placement> out;
    for (const Element& e : GetParam().elements) out[e.path] = placementOf(game, e);
    return out;
  }

  // Turns a world through every size, the view opened before the first turn or after it; at
  // each size the world shows what a world loaded at that size shows.
  void turnThroughEverySize(bool openFirst) {
    const View& view = GetParam();
    const auto desktop = desktopPlacements();
    Game turned(kDesktop, view);
    if (openFirst) turned.open(view);
    bool opened = openFirst;
    for (const ScreenSize& screen : kScreens) {
      turned.turn(screen);
      if (!opened) turned.open(view);
      opened = true;
      Game fresh(screen, view);
      fresh.open(view);
      const auto expected = fresh.shownRects();
      const auto actual = turned.shownRects();
      for (const auto& [path, rect] : expected) {
        auto it = actual.find(path);
        if (it == actual.end()) continue;  // shown by the game's own timing in one world only
        const Rect& r = it->second;
        if (std::abs(r.x - rect.x) > 0.05f || std::abs(r.y - rect.y) > 0.05f ||
            std::abs(r.width - rect.width) > 0.05f || std::abs(r.height - rect.height) > 0.05f) {
          ADD_FAILURE() << screen.name << ": " << path << " turned to " << shown(r) << ", loaded at " << shown(rect);
        }
      }
      expectLaidOut(turned, screen, desktop);
    }
  }
};

TEST_P(TurnedScreenLayout, AViewOpenedBeforeTheTurnsKeepsItsPlace) { turnThroughEverySize(true); }

TEST_P(TurnedScreenLayout, AViewFirstOpenedAfterATurnStandsWhereItWouldHaveStood) { turnThroughEverySize(false); }

INSTANTIATE_TEST_SUITE_P(MenusAndHud, TurnedScreenLayout, ::testing::ValuesIn(views()),
                         [](const ::testing::TestParamInfo<View>& info) {
                           std::string name;
                           for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace furtif
