// The engine's tween service (platform/Tween.h): a list of tweens advanced once per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Tween.h"

namespace furtif {

class Component;

class TweenService final : public Tweens {
 public:
  using Tweens::Tweens;
  ~TweenService() override;

  void colorTo(GameObject& target, const TweenArgs& args) override;
  void moveTo(GameObject& target, const TweenArgs& args) override;
  void rotateTo(GameObject& target, const TweenArgs& args) override;
  void rotateAdd(GameObject& target, const TweenArgs& args) override;
  void scaleTo(GameObject& target, const TweenArgs& args) override;
  void stop(GameObject& target) override;
  int count(const GameObject& target) const override;

  // Phase 5: every tween created before this frame's late phase advances by the scaled delta.
  void lateFrame() override;
  void sceneUnloading() override;

  enum class Kind { Color, Move, RotateTo, RotateAdd, Scale };
  struct Tween;

 private:
  void add(Kind kind, GameObject& target, const TweenArgs& args);
  void advance(Tween& tween, float dt);
  void endPass(Tween& tween, float overflow);
  void callCompletion(const Tween& tween);

  std::vector<std::unique_ptr<Tween>> tweens_;
  bool inLatePhase_ = false;
};

}  // namespace furtif
