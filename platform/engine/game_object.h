#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/vector.h"

namespace quarzel {

class Engine;
class Behaviour;

// Position, rotation about the viewer axis (degrees, counter-clockwise) and scale,
// relative to the parent; `size` is the rectangle of a screen control or sprite.
struct Transform {
  Vec3 localPosition;
  float localRotation = 0;
  Vec3 localScale{1, 1, 1};
  Vec2 size{100, 100};
};

// A node of the scene tree. Objects are owned by their parent (roots by the engine);
// keep std::weak_ptr handles across objects, never raw pointers that outlive a frame.
class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Engine& GetEngine() const { return *engine; }
  std::weak_ptr<GameObject> Handle() { return weak_from_this(); }

  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }
  std::string tag;

  bool ActiveSelf() const { return activeSelf; }
  bool ActiveInHierarchy() const { return activeInHierarchy; }
  void SetActive(bool value);

  // Scene tree.
  GameObject* Parent() const { return parent; }
  void SetParent(GameObject* newParent, bool keepWorldPosition = false);
  std::size_t ChildCount() const { return children.size(); }
  GameObject* Child(std::size_t index) const;
  const std::vector<std::shared_ptr<GameObject>>& Children() const { return children; }
  // Changes whenever a child joins, leaves or moves among its siblings, so a watcher of
  // one parent's children can tell at a glance that they are as it last saw them.
  std::uint64_t ChildrenVersion() const { return childrenVersion; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  // Descendant by a path of child names separated by '/', "" being this object.
  GameObject* Find(std::string_view path) const;
  // Full path from the root, e.g. "Canvas/MainScreen/PlayOfflineButton".
  std::string Path() const;
  bool IsDescendantOf(const GameObject& ancestor) const;

  // Transform, local and world.
  Transform transform;
  Vec3 Position() const;
  void SetPosition(Vec3 world);
  float Rotation() const;
  void SetRotation(float worldDegrees);
  Vec3 LossyScale() const;
  // Maps a point in this object's local space (units of its parent's space) to world.
  Vec3 LocalToWorld(Vec3 local) const;
  // The same for several points at once (a rectangle's corners): one walk up the chain and
  // one sine and cosine per turned level, the same arithmetic per point.
  void LocalToWorld(std::span<Vec3> points) const;
  // This object's own step of that walk: from its space to its parent's.
  void LocalToParent(std::span<Vec3> points) const;
  Vec3 WorldToLocal(Vec3 world) const;

  // Components.
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Behaviour, T>);
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(component);
    return ref;
  }
  // Whether `b`'s dynamic type is exactly T. A template of the object's type too, so that
  // the typeid is looked at where Behaviour is complete, not here.
  template <typename T, typename B>
  static bool IsExactly(const B& b) {
    return typeid(b) == typeid(T);
  }
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components) {
      // Most lookups name the component's own type: that costs a comparison, not a cast.
      if (IsExactly<T>(*c))
        return static_cast<T*>(c.get());
      if (auto* t = dynamic_cast<T*>(c.get()))
        return t;
    }
    return nullptr;
  }
  template <typename T>
  std::shared_ptr<T> GetComponentShared() const {
    for (const auto& c : components) {
      if (auto t = std::dynamic_pointer_cast<T>(c))
        return t;
    }
    return nullptr;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (auto* t = GetComponent<T>())
      return t;
    for (const auto& child : children) {
      if (!includeInactive && !child->ActiveSelf())
        continue;
      if (auto* t = child->GetComponentInChildren<T>(includeInactive))
        return t;
    }
    return nullptr;
  }
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    for (const auto& c : components) {
      if (auto* t = dynamic_cast<T*>(c.get()))
        out.push_back(t);
    }
    for (const auto& child : children) {
      if (!includeInactive && !child->ActiveSelf())
        continue;
      child->GetComponentsInChildren(out, includeInactive);
    }
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent) {
      if (auto* t = o->GetComponent<T>())
        return t;
    }
    return nullptr;
  }
  const std::vector<std::shared_ptr<Behaviour>>& Components() const { return components; }

  bool IsDestroyPending() const { return destroyPending; }

 private:
  friend class Engine;
  friend class Behaviour;
  friend class TweenSystem;

  void Attach(const std::shared_ptr<Behaviour>& component);
  void RefreshActive(bool parentActive);
  void DetachFromParent();
  std::vector<std::shared_ptr<GameObject>>& SiblingList();

  Engine* engine;
  std::string name;
  bool activeSelf = true;
  bool activeInHierarchy = true;
  bool destroyPending = false;
  bool destroyed = false;
  bool survivesSceneLoad = false;
  std::uint64_t treeIndex = 0;  // pre-order position, renumbered by the engine on demand
  // Entries of the engine's per-frame lists held by behaviours here and below: only a
  // move of an object with some changes the order the lists run in.
  int listedBelow = 0;
  void CountListed(int delta);
  // When this object last moved in the tree (or was made) while it held no listed
  // behaviour; its `treeIndex` is stale if it or an ancestor moved after the numbering.
  std::uint64_t movedAt = 0;
  void MarkMoved();
  // Running animations of this object, kept by the tween system: most objects asked about
  // have none, and the answer then needs no walk of the animations.
  int tweening = 0;
  GameObject* parent = nullptr;
  std::vector<std::shared_ptr<GameObject>> children;
  std::uint64_t childrenVersion = 0;
  std::vector<std::shared_ptr<Behaviour>> components;
};

}  // namespace quarzel
