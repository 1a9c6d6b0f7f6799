// The "pop" that draws the eye to a HUD element: it jumps to `factor` times its size and springs
// back to (1, 1, 1) over `time` seconds after `delay` seconds. Any tween already running on the
// element is stopped first, so a second pop restarts from `factor`.
#pragma once

namespace furtif {

class GameObject;

void ScalePop(GameObject& target, float factor, float time, float delay);

}  // namespace furtif
