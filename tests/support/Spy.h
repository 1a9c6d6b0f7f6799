// A component that records every life-cycle call it receives, for order assertions.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif::test {

class Spy : public Component {
 public:
  static void reflect(Reflector<Spy>& r);
  // Every Spy appends "label:event" here; tests clear it.
  static std::vector<std::string>& calls();

  std::string label = "spy";
  Ref<GameObject> other;
  Ref<Transform> target;
  Ref<Spy> peer;
  std::vector<Ref<GameObject>> list;
  int pings = 0;
  // When set, the first frame step instantiates this template.
  Ref<GameObject> spawnOnUpdate;
  bool destroySelfOnUpdate = false;

  void Ping() { record("Ping"); ++pings; }
  void PingWith(int value) { record("PingWith " + std::to_string(value)); }

 protected:
  void awake() override { record("awake"); }
  void onEnable() override { record("enable"); }
  void onDisable() override { record("disable"); }
  void start() override { record("start"); }
  void update() override;
  void onDestroy() override { record("destroy"); }

 private:
  void record(const std::string& event) { calls().push_back(label + ":" + event); }
};

}  // namespace furtif::test
