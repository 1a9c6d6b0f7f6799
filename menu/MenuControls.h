// Small null-safe steps the two menu controllers share. Their references are scene settings;
// a missing one is skipped rather than dereferenced, and the steps say whether they acted.
#pragma once

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Reflection.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace furtif::menu {

// False when the object is missing.
inline bool setActive(const Ref<GameObject>& object, bool active) {
  if (!object) return false;
  object->setActive(active);
  return true;
}

inline Text* textOf(const Ref<GameObject>& object) { return object ? object->getComponent<Text>() : nullptr; }
inline Image* imageOf(const Ref<GameObject>& object) { return object ? object->getComponent<Image>() : nullptr; }

inline void setText(const Ref<GameObject>& object, std::string text) {
  if (Text* label = textOf(object)) label->text = std::move(text);
}

inline void setSprite(const Ref<GameObject>& object, const SpriteRef& sprite) {
  if (Image* image = imageOf(object)) image->sprite = sprite;
}

inline std::string_view nameOf(const SpriteRef& sprite) { return sprite ? std::string_view(sprite->name) : ""; }

// Ordinal, case-sensitive; an empty name is never found (an entry without a sprite owns nothing).
inline bool occursIn(std::string_view name, std::string_view text) {
  return !name.empty() && text.find(name) != std::string_view::npos;
}

// Whether a stored score pays for a score change of `value` (minus the price): score >= -value,
// computed wide so that no stored value overflows.
inline bool affords(int score, int value) { return static_cast<long long>(score) >= -static_cast<long long>(value); }

// Scene files: every shop entry has a sprite and a price at the same index. Empty when they do.
inline std::string shopListsFault(const std::vector<SpriteRef>& armes, const std::vector<int>& prix) {
  if (armes.size() != prix.size()) {
    return "Armes has " + std::to_string(armes.size()) + " entries but Prix has " + std::to_string(prix.size()) +
           "; give one price per entry";
  }
  for (std::size_t i = 0; i < armes.size(); ++i) {
    if (!armes[i]) return "Armes[" + std::to_string(i) + "] has no sprite; every entry needs one";
  }
  return {};
}

}  // namespace furtif::menu
