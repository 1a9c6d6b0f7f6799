/*
 * Keeps the index of the chosen entry and copies that entry's text into a caption. Changes made
 * through these methods end in refreshShownValue(), so the caption follows both the index and the
 * list. Until awake() the index may lie outside the list; from then on setValue() clamps it. The
 * entries have their own JSON form, a bare text or an object.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/ui/Property.h"
#include "platform/Quote.h"

namespace furtif {

void readField(const Json& in, DropdownOption& out, FieldReader& reader) {
  if (in.is_string()) {
    out = DropdownOption{in.get<std::string>(), nullptr};
    return;
  }
  if (!in.is_object()) throw FieldError("a drop-down entry is a text or {\"text\": ..., \"image\": ...}");
  // Filled apart from `out`, so a bad key or value throws with the caller's entry unchanged, and
  // an absent key gets its default instead of the old content.
  DropdownOption option;
  for (const auto& [key, value] : in.items()) {
    if (key == "text") {
      readField(value, option.text, reader);
    } else if (key == "image") {
      readField(value, option.image, reader);
    } else {
      throw FieldError("unknown key " + quoteText(key) + " in a drop-down entry (known: text, image)");
    }
  }
  out = std::move(option);
}

void writeField(const DropdownOption& in, Json& out) {
  // An entry without an image goes out in the short form, which readField() accepts as well.
  if (!in.image) {
    out = in.text;
    return;
  }
  out = Json::object();
  out["text"] = in.text;
  writeField(in.image, out["image"]);
}

void Dropdown::setValue(int index) {
  value_ = index;
  // While a scene file is read the entries may come after the value; clamp once created.
  if (awoken_) clampValue();
  refreshShownValue();
}

void Dropdown::awake() {
  awoken_ = true;
  clampValue();
  refreshShownValue();
}

void Dropdown::clampValue() {
  // With three entries the last index is 2, so 7 becomes 2 and -1 becomes 0. The empty list is
  // handled apart because std::clamp needs its low bound not above its high one.
  const int last = static_cast<int>(options.size()) - 1;
  value_ = last < 0 ? 0 : std::clamp(value_, 0, last);
}

void Dropdown::clearOptions() {
  options.clear();
  value_ = 0;
  refreshShownValue();
}

void Dropdown::addOptions(const std::vector<DropdownOption>& more) {
  options.insert(options.end(), more.begin(), more.end());
  // The index stays as it was, but the caption may change: index 0 of an empty list shows nothing
  // until the first entry arrives.
  refreshShownValue();
}

void Dropdown::addOptions(const std::vector<std::string>& texts) {
  for (const auto& text : texts) options.push_back({text, nullptr});
  refreshShownValue();
}

void Dropdown::refreshShownValue() {
  Text* caption = captionText.get();
  if (!caption) return;
  const bool valid = value_ >= 0 && value_ < static_cast<int>(options.size());
  caption->text = valid ? options[static_cast<std::size_t>(value_)].text : std::string();
}

[[maybe_unused]] static const bool furtifRegistered_Dropdown =
    registerComponentWith<Dropdown>("Dropdown", [](Reflector<Dropdown>& r, TypeInfo& type) {
      r.field("options", &Dropdown::options);
      r.field("captionText", &Dropdown::captionText);
      // Registered as a property so that loading or copying the value runs setValue() and updates
      // the caption.
      type.addField(propertyField("value", &Dropdown::value, &Dropdown::setValue));
    });

}  // namespace furtif
