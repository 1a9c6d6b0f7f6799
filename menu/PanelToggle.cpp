/*
 * Forwards two registered operations to menu::setActive, which gets the panel reference as it is,
 * even when unset.
 */
#include "menu/PanelToggle.h"

#include "menu/MenuControls.h"

namespace furtif {

void PanelToggle::reflect(Reflector<PanelToggle>& r) {
  r.field("panel", &PanelToggle::panel);
  // Component::invoke finds operations by these exact names.
  r.operation("Show", &PanelToggle::Show);
  r.operation("Hide", &PanelToggle::Hide);
}

void PanelToggle::Show() { menu::setActive(panel, true); }

void PanelToggle::Hide() { menu::setActive(panel, false); }

FURTIF_COMPONENT(PanelToggle)

}  // namespace furtif
