// Lets a UI control show or hide one panel, for the dialogs that the menu's own operations leave
// open (the purchase confirmation, the error canvas in the menu scene).
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Reflection.h"

namespace furtif {

class PanelToggle : public Component {
 public:
  static void reflect(Reflector<PanelToggle>& r);

  Ref<GameObject> panel;

  // Nothing happens without a panel.
  void Show();
  void Hide();
};

}  // namespace furtif
