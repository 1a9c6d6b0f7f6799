#include "levels/Trigger_LoadScene.h"

#include <algorithm>

#include "platform/Collider.h"
#include "platform/World.h"

namespace furtif {

namespace {

constexpr std::size_t numberPosition = 6;
constexpr std::size_t twoDigitNameLength = 8;
constexpr std::string_view highestLevelKey = "Niveau";

// Decimal digits only; anything else is no number and reads 0.
int decimalOrZero(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

void Trigger_LoadScene::reflect(Reflector<Trigger_LoadScene>& r) {
  r.field("sceneName", &Trigger_LoadScene::sceneName);
  r.state("index", &Trigger_LoadScene::index);
  r.check(&Trigger_LoadScene::faultInData);
}

std::string Trigger_LoadScene::faultInData(const Trigger_LoadScene& exit) {
  // Entries reach only the components on the trigger collider's own object.
  for (const auto& component : exit.gameObject().components()) {
    const auto* collider = dynamic_cast<const Collider*>(component.get());
    if (collider && collider->isTrigger) return {};
  }
  return "Trigger_LoadScene needs a trigger collider on its object (a collider with \"isTrigger\": true)";
}

std::optional<int> Trigger_LoadScene::levelNumberIn(std::string_view name) {
  if (name.size() <= numberPosition) return std::nullopt;
  const std::size_t digits = name.size() == twoDigitNameLength ? 2 : 1;
  return decimalOrZero(name.substr(numberPosition, digits));
}

void Trigger_LoadScene::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  // The load happens at the end of the frame, so the steps below still run.
  world().loadScene(sceneName);
  const std::optional<int> level = levelNumberIn(sceneName);
  if (!level) return;
  index = *level;
  raiseHighestLevel(index);
}

void Trigger_LoadScene::raiseHighestLevel(int level) {
  Preferences& prefs = world().prefs();
  if (prefs.getInt(highestLevelKey) < level) prefs.setInt(highestLevelKey, level);
}

FURTIF_COMPONENT(Trigger_LoadScene)

}  // namespace furtif
