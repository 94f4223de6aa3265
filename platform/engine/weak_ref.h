#pragma once

#include <memory>
#include <type_traits>

namespace quarzel {

// A weak handle that also keeps the address it was made from. Get() tells whether the
// object still lives by reading its count, without taking a reference (an atomic
// compare-and-swap each time), for handles looked up many times a frame; lock() is the
// weak handle's own. The address is only handed out while the object lives.
template <typename T>
class WeakRef {
 public:
  WeakRef() = default;
  template <typename U>
    requires std::is_convertible_v<U*, T*>
  WeakRef(const std::weak_ptr<U>& handle)  // NOLINT(google-explicit-constructor): a handle
      : weak(handle), address(handle.lock().get()) {}
  template <typename U>
    requires std::is_convertible_v<U*, T*>
  WeakRef(const std::shared_ptr<U>& object)  // NOLINT(google-explicit-constructor)
      : weak(object), address(object.get()) {}

  // The object while it lives, else null; do not keep it past the frame.
  T* Get() const { return weak.expired() ? nullptr : address; }
  std::shared_ptr<T> lock() const { return weak.lock(); }
  bool expired() const { return weak.expired(); }
  const std::weak_ptr<T>& Handle() const { return weak; }

 private:
  std::weak_ptr<T> weak;
  T* address = nullptr;
};

}  // namespace quarzel
