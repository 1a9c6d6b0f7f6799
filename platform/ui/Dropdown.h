// A UI drop-down list: entries, the chosen entry, and a caption label showing its text.
// The front end opens the list and calls choose() with the tapped entry.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Reflection.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace furtif {

struct DropdownOption {
  std::string text;
  SpriteRef image;
};

// Scene files: "text" or {"text": "...", "image": "spriteName"}.
void readField(const Json& in, DropdownOption& out, FieldReader& reader);
void writeField(const DropdownOption& in, Json& out);

class Dropdown : public Component {
 public:
  // Registered by hand in the engine: "value" is a property that refreshes the caption.
  std::vector<DropdownOption> options;
  Ref<Text> captionText;

  // Index of the chosen entry; 0 when the list is empty.
  int value() const { return value_; }
  // Chooses an entry (clamped into the list) and refreshes the caption.
  void setValue(int index);
  // What a tap on an entry does: the same as setValue.
  void choose(int index) { setValue(index); }

  void clearOptions();
  void addOptions(const std::vector<DropdownOption>& more);
  void addOptions(const std::vector<std::string>& texts);
  // Writes the chosen entry's text into the caption label (empty for an empty list).
  void refreshShownValue();

 protected:
  void awake() override;

 private:
  void clampValue();

  int value_ = 0;
  bool awoken_ = false;
};

}  // namespace furtif
