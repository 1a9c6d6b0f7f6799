// A level's exit: when the player walks into its trigger volume it asks for the scene named
// `sceneName` and raises "Niveau", the highest level reached, to the number in that name.
//
// Level scenes are named six characters and their number ("Niveau3", "Niveau12"): the number is
// read from position 6, two digits when the name has 8 characters, otherwise one (so "Niveau123"
// reads 1). Text that is no number reads 0; a name shorter than 7 characters carries no number
// and leaves "Niveau" alone. The configured name is kept, so a second entry before the load
// happens asks for the same scene. An unknown scene name is logged by the world; the game goes on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

class Trigger_LoadScene : public Component {
 public:
  static void reflect(Reflector<Trigger_LoadScene>& r);

  std::string sceneName;

  // The level number in a scene name, or none when the name is too short to carry one.
  static std::optional<int> levelNumberIn(std::string_view name);
  // Why a loaded exit could never fire, or "".
  static std::string faultInData(const Trigger_LoadScene& exit);

 protected:
  void onTriggerEnter(Collider& other) override;

 private:
  void raiseHighestLevel(int level);

  // Level number read at the last entry.
  int index = 0;
};

}  // namespace furtif
