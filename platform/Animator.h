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

  void setFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }
  void setInteger(std::string_view name, int value) { ints_[std::string(name)] = value; }
  void setBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
  // A trigger stays set until something consumes it with resetTrigger or consumeTrigger.
  void setTrigger(std::string_view name) { triggers_[std::string(name)] = true; }
  void resetTrigger(std::string_view name) { triggers_[std::string(name)] = false; }
  bool consumeTrigger(std::string_view name);

  float getFloat(std::string_view name) const;
  int getInteger(std::string_view name) const;
  bool getBool(std::string_view name) const;
  bool getTrigger(std::string_view name) const;

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, bool, std::less<>> triggers_;
};

}  // namespace furtif
