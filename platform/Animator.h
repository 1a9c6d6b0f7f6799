// Named animation parameters (float, int, bool, trigger). The front end poses models from them;
// game code only writes and reads them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

class Animator : public Component {
 public:
  static void reflect(Reflector<Animator>& r);

  // The controller behind the parameters ("Player", "Guard"): what the model holds.
  std::string controller;

  void setFloat(std::string_view name, float value) { assign(floats_, name, value); }
  void setInteger(std::string_view name, int value) { assign(ints_, name, value); }
  void setBool(std::string_view name, bool value) { assign(bools_, name, value); }
  // A trigger stays set until something consumes it with resetTrigger or consumeTrigger.
  void setTrigger(std::string_view name) { assign(triggers_, name, true); }
  void resetTrigger(std::string_view name) { assign(triggers_, name, false); }
  bool consumeTrigger(std::string_view name);

  float getFloat(std::string_view name) const;
  int getInteger(std::string_view name) const;
  bool getBool(std::string_view name) const;
  bool getTrigger(std::string_view name) const;

 private:
  // Allocates only for a name seen for the first time: models set parameters every frame.
  template <class Map, class Value>
  static void assign(Map& map, std::string_view name, Value value) {
    if (auto it = map.find(name); it != map.end()) {
      it->second = value;
    } else {
      map.emplace(std::string(name), value);
    }
  }

  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, bool, std::less<>> triggers_;
};

}  // namespace furtif
