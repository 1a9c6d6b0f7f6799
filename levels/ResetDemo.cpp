/*
 * Polls the key every frame and loads by index, so the menu must stay first in the scene order.
 */
#include "levels/ResetDemo.h"

#include "platform/Input.h"
#include "platform/World.h"

namespace furtif {

namespace {

constexpr int menuSceneIndex = 0;

}  // namespace

void ResetDemo::update() {
  if (world().service<Input>().keyDown("r")) world().loadScene(menuSceneIndex);
}

FURTIF_COMPONENT(ResetDemo)

}  // namespace furtif
