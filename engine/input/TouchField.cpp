/*
 * Reads and writes a Touch as a JSON object with its phase as a number, so that what writeField
 * produces readField accepts.
 */
#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"

namespace furtif {

void readField(const Json& in, Touch& out, FieldReader& reader) {
  if (!in.is_object()) throw FieldError("expected a touch {\"fingerId\", \"position\", \"phase\"}");
  // Filled separately and copied at the end, so a bad key or value throws with out unchanged. Keys
  // left out keep Touch's defaults.
  Touch touch;
  for (const auto& [key, value] : in.items()) {
    if (key == "fingerId") {
      readField(value, touch.fingerId, reader);
    } else if (key == "position") {
      readField(value, touch.position, reader);
    } else if (key == "phase") {
      int phase = 0;
      readField(value, phase, reader);
      // Checked before the cast, so a number outside the range does not become a TouchPhase.
      if (phase < 0 || phase > 4) throw FieldError("touch phase must be 0 to 4, got " + std::to_string(phase));
      touch.phase = static_cast<TouchPhase>(phase);
    } else {
      throw FieldError("unknown key " + quoteText(key) + " in a touch");
    }
  }
  out = touch;
}

void writeField(const Touch& in, Json& out) {
  out = Json::object();
  writeField(in.fingerId, out["fingerId"]);
  writeField(in.position, out["position"]);
  writeField(static_cast<int>(in.phase), out["phase"]);
}

}  // namespace furtif
