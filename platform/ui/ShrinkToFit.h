// A layout rule for a panel stretched over its parent (anchors 0..1, the usual full-screen
// panel): when the parent is smaller than the box its children were laid out in, the panel
// scales down, uniformly and about its centre, until that box fits; never up. Its own
// rectangle grows by the inverse of that scale, so a veil or backdrop stretched under it still
// covers the whole parent. On a screen large enough for the box nothing changes.
//
// Scene files: {"type": "ShrinkToFit", "fields": {"content": [1180, 700]}} next to the
// panel's RectTransform; the content size is in canvas units and must be above 0.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

class ShrinkToFit : public Component {
 public:
  static void reflect(Reflector<ShrinkToFit>& r);

  // The box the panel's children need, canvas units, centred on the panel.
  Vector2 content{0.0f};

  // The scale that fits `content` into `available` (canvas units): at most 1.
  static float fittingScale(Vector2 content, Vector2 available);

 protected:
  void onEnable() override { fit(); }
  void update() override { fit(); }

 private:
  void fit();
};

}  // namespace furtif
