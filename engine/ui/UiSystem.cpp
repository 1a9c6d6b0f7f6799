/*
 * Keeps the lists of canvases and running fades, and works through them once per frame. Canvases
 * register themselves on awakening and graphics when a timed fade starts. beginFrame() refreshes
 * layouts, and lateFrame() advances the fades and keeps those still unfinished. Both lists hold
 * handles that turn null when their object goes, so they are tested before use.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "platform/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace furtif {

void UiSystem::beginFrame() {
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  // Copy: a relayout never adds canvases, but keep walking a stable list anyway.
  canvasesWalked_.assign(canvases_.begin(), canvases_.end());
  for (auto& canvas : canvasesWalked_) {
    if (canvas) canvas->refreshLayout();
  }
  canvasesWalked_.clear();
}

void UiSystem::lateFrame() {
  const float scaled = world().time().delta();
  const float unscaled = world().time().unscaledDelta();
  // Fades started while these advance join the list for the next frame.
  fadesWalked_.swap(fades_);
  fades_.clear();
  for (auto& graphic : fadesWalked_) {
    // A graphic may still be listed after an immediate CrossFadeAlpha() has ended its fade.
    if (!graphic || !graphic->fading()) continue;
    graphic->advanceFade(scaled, unscaled);
    if (graphic->fading()) fades_.push_back(graphic);
  }
  fadesWalked_.clear();
}

void UiSystem::sceneUnloading() {
  canvases_.clear();
  fades_.clear();
  canvasesWalked_.clear();
  fadesWalked_.clear();
}

void UiSystem::addCanvas(Canvas& canvas) {
  Ref<Canvas> ref = refTo(&canvas);
  if (std::find(canvases_.begin(), canvases_.end(), ref) == canvases_.end()) canvases_.push_back(ref);
}

void UiSystem::addFade(Graphic& graphic) {
  Ref<Graphic> ref = refTo(&graphic);
  // A graphic whose fade is restarted stays listed once; twice would advance it at double speed.
  if (std::find(fades_.begin(), fades_.end(), ref) == fades_.end()) fades_.push_back(ref);
}

std::vector<Canvas*> UiSystem::canvasesInDrawOrder() const {
  std::vector<Canvas*> out;
  for (const auto& c : canvases_) {
    if (c && c->isActiveAndEnabled()) out.push_back(c.get());
  }
  // Stability keeps canvases of equal sortingOrder in the order they were added.
  std::stable_sort(out.begin(), out.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

FURTIF_SERVICE(UiSystem, UiSystem, 500)

}  // namespace furtif
