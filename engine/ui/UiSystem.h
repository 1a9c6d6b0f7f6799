// The UI service: relays the screen size to canvases and advances graphic fades.
//
// Canvases and fading graphics are held by checked handles, so a destroyed one simply drops
// out. The front end asks for canvasesInDrawOrder() when it draws and hit-tests.
#pragma once

#include <vector>

#include "platform/Object.h"
#include "platform/WorldService.h"

namespace furtif {

class Canvas;
class Graphic;

class UiSystem : public WorldService {
 public:
  using WorldService::WorldService;

  // Phase 1: a screen resized since the last frame lays every canvas out again.
  void beginFrame() override;
  // Phase 5, after the tweens: fades on unscaled (or scaled) time.
  void lateFrame() override;
  void sceneUnloading() override;

  void addCanvas(Canvas& canvas);
  void addFade(Graphic& graphic);

  // Live canvases on active objects, by sorting order then creation order.
  std::vector<Canvas*> canvasesInDrawOrder() const;
  std::size_t fadeCount() const { return fades_.size(); }

 private:
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<Graphic>> fades_;
  // What a frame walks, kept between frames so that walking allocates nothing.
  std::vector<Ref<Canvas>> canvasesWalked_;
  std::vector<Ref<Graphic>> fadesWalked_;
};

}  // namespace furtif
