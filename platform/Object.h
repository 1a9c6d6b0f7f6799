// Base of everything a scene holds (objects and components) and the checked handle to it.
//
// A Ref outlives its target safely: once the target is destroyed the Ref reads as null.
// Anything that keeps a pointer past the current call (fields, delayed calls, tweens,
// physics user data, UI bindings) keeps a Ref instead.
#pragma once

#include <memory>
#include <utility>

namespace furtif {

struct LifeToken {
  bool alive = true;
};

class Object {
 public:
  Object() : token_(std::make_shared<LifeToken>()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { token_->alive = false; }

  // False from the moment the engine tears the object down (its destroy hooks run after).
  bool alive() const { return token_->alive; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

 protected:
  void markDead() { token_->alive = false; }

 private:
  std::shared_ptr<LifeToken> token_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(std::shared_ptr<const LifeToken> token, T* target) : token_(std::move(token)), target_(target) {
    if (!target_) token_.reset();
  }
  template <class U>
  Ref(const Ref<U>& other) : token_(other.token()), target_(other.raw()) {}

  T* get() const { return token_ && token_->alive ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // The target even if it is dead; only for identity comparisons and remapping.
  T* raw() const { return target_; }
  const std::shared_ptr<const LifeToken>& token() const { return token_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  std::shared_ptr<const LifeToken> token_;
  T* target_ = nullptr;
};

// A Ref to anything that is an Object.
template <class T>
Ref<T> refTo(T* target) {
  if (!target) return {};
  return Ref<T>(target->lifeToken(), target);
}

}  // namespace furtif
