/*
 * Polls the guard each frame and turns its state into the text and colours of a label. Without a
 * guard, or with marks turned off, the mark is the empty text, which clears a label shown before.
 */
#include "fx/GuardMark.h"

#include "platform/World.h"

namespace furtif {

void GuardMark::reflect(Reflector<GuardMark>&) {}

std::string_view GuardMark::markOf(NPC_EnemyState state) {
  if (state == NPC_EnemyState::INSPECT) return "?";
  if (state == NPC_EnemyState::ATTACK) return "!";
  return "";
}

void GuardMark::start() {
  guard_ = refTo(gameObject().getComponentInParent<NPC_Enemy>());
  WorldText* label = getComponent<WorldText>();
  label_ = refTo(label ? label : &gameObject().addComponent<WorldText>());
}

void GuardMark::update() {
  WorldText* label = label_.get();
  if (!label) return;
  const NPC_Enemy* guard = guard_.get();
  const bool shown = guard && options_.read(world().prefs()).showMarks;
  const std::string_view mark = shown ? markOf(guard->state()) : "";
  // Colours are written only along with a new text, so a label recoloured elsewhere keeps that
  // colour until the mark next changes.
  if (label->text == mark) return;
  label->text = mark;
  const bool alarmed = mark == "!";
  label->backdrop = alarmed ? readable::alarmedBackdrop : readable::suspiciousBackdrop;
  label->color = alarmed ? readable::alarmedInk : readable::suspiciousInk;
  label->rim = readable::markRim;
}

FURTIF_COMPONENT(GuardMark)

}  // namespace furtif
