/*
 * Keeps the scene tree: who owns whom, which objects are active, and how local coordinates map to
 * the world. Moves in the tree go through the sibling lists, which hold the owning pointers, and
 * bump version counters so that cached orders can be seen to be stale. Activity flows down from
 * parent to child and reaches components through RefreshLifecycle. World position, rotation and
 * scale are not stored but worked out by walking the parent chain on each request.
 */
#include "platform/engine/game_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <numbers>

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace quarzel {
namespace {

// Calls `f` on each element of a copy of `list` made as the call begins, kept on the stack
// when short (most objects have a few components and children), so callbacks may change
// the list while it is walked.
template <typename T, typename F>
void ForEachOfCopy(const std::vector<std::shared_ptr<T>>& list, F f) {
  constexpr std::size_t kOnStack = 8;
  if (list.empty())
    return;
  // The copied handle also keeps the element alive if the callback removes it from the list.
  if (list.size() == 1) {
    const std::shared_ptr<T> only = list.front();
    f(*only);
    return;
  }
  if (list.size() > kOnStack) {
    const auto copy = list;
    for (const auto& item : copy)
      f(*item);
    return;
  }
  // Raw storage: zero-filling eight handles first cost more than copying the few in use.
  struct Held {
    alignas(std::shared_ptr<T>) std::byte bytes[kOnStack * sizeof(std::shared_ptr<T>)];
    std::size_t n = 0;
    std::shared_ptr<T>* At(std::size_t i) {
      return std::launder(reinterpret_cast<std::shared_ptr<T>*>(bytes)) + i;
    }
    // Destroys just the handles that were built. `n` grows after each construction, so it never
    // counts raw storage as a handle.
    ~Held() { std::destroy_n(At(0), n); }
  } held;
  for (const auto& item : list) {
    std::construct_at(held.At(held.n), item);
    ++held.n;
  }
  for (std::size_t i = 0; i < held.n; ++i)
    f(**held.At(i));
}

// A rotation by `degrees`, its sine and cosine worked out once for any number of points.
struct Turn {
  explicit Turn(float degrees) : none(degrees == 0.0F) {
    if (none)
      return;
    const float r = degrees * std::numbers::pi_v<float> / 180.0F;
    c = std::cos(r);
    s = std::sin(r);
  }
  Vec2 Apply(Vec2 v) const {
    // Returns the point untouched, with no rounding from a multiplication by cosine and sine.
    if (none)
      return v;
    return {v.x * c - v.y * s, v.x * s + v.y * c};
  }
  bool none;
  float c = 1;
  float s = 0;
};

Vec2 Rotate(Vec2 v, float degrees) {
  return Turn(degrees).Apply(v);
}

}  // namespace

GameObject::GameObject(Engine& engine_, std::string name_)
    : engine(&engine_), name(std::move(name_)) {}

GameObject::~GameObject() = default;

void GameObject::Attach(const std::shared_ptr<Behaviour>& component) {
  component->gameObject = weak_from_this();
  component->objectPointer = this;
  component->attachOrder = ++engine->attachCount;
  components.push_back(component);
  // Comes last, when the component already has its object, attach order and place in the list, so
  // lifecycle callbacks can rely on them.
  component->RefreshLifecycle();
}

void GameObject::SetActive(bool value) {
  if (activeSelf == value)
    return;
  activeSelf = value;
  // A root has no parent to switch it off, so it counts as having an active one.
  RefreshActive(parent == nullptr || parent->activeInHierarchy);
}

void GameObject::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf && !destroyed;
  const bool changed = now != activeInHierarchy;
  activeInHierarchy = now;
  // Children depend on this value alone, so if it did not change, the subtree below needs no
  // visit.
  if (!changed)
    return;
  // Snapshots: lifecycle callbacks may add components or children.
  ForEachOfCopy(components, [](Behaviour& c) { c.RefreshLifecycle(); });
  // Reads the flag afresh for each child: if a callback switches this object off midway, the
  // remaining children get the newer state.
  ForEachOfCopy(children, [this](GameObject& child) { child.RefreshActive(activeInHierarchy); });
}

GameObject* GameObject::Child(std::size_t index) const {
  return index < children.size() ? children[index].get() : nullptr;
}

std::vector<std::shared_ptr<GameObject>>& GameObject::SiblingList() {
  return parent != nullptr ? parent->children : engine->roots;
}

int GameObject::SiblingIndex() const {
  const auto& list = parent != nullptr ? parent->children : engine->roots;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this)
      return static_cast<int>(i);
  }
  return -1;
}

// The index is the final position, and a negative or too large one means last. Moving A to 2 in A
// B C D first leaves B C D, then inserts to give B C A D.
void GameObject::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  auto it =
      std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
  if (it == list.end())
    return;
  const auto from = static_cast<std::size_t>(it - list.begin());
  const std::size_t to = index < 0 || static_cast<std::size_t>(index) >= list.size()
                             ? list.size() - 1
                             : static_cast<std::size_t>(index);
  // Returning before MarkMoved keeps a move to the same place from making cached orders stale.
  if (from == to)
    return;
  MarkMoved();
  if (parent != nullptr)
    ++parent->childrenVersion;
  auto self = *it;
  list.erase(it);
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
    list.push_back(self);
  } else {
    list.insert(list.begin() + index, self);
  }
}

void GameObject::DetachFromParent() {
  // The list must be fetched while `parent` is still set, because SiblingList chooses between the
  // parent's children and the roots by it.
  auto& list = SiblingList();
  std::erase_if(list, [this](const auto& p) { return p.get() == this; });
  if (parent != nullptr)
    ++parent->childrenVersion;
  parent = nullptr;
  MarkMoved();
}

void GameObject::MarkMoved() {
  // A move of an object with listed behaviours below changes the order the lists run in;
  // one without changes nobody's order but its own subtree's.
  if (listedBelow > 0)
    ++engine->treeVersion;
  else
    movedAt = ++engine->unlistedMoves;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorldPosition) {
  if (newParent == parent)
    return;
  // Refuses a move under itself or its own descendant, which would make a loop that the parent
  // walks never leave.
  if (newParent != nullptr && (newParent == this || newParent->IsDescendantOf(*this)))
    return;
  // Read before the parent changes, since both are computed through the old chain.
  const Vec3 world = Position();
  const float worldRotation = Rotation();
  // Keeps the object alive while it is in no sibling list; the old list may have held the last
  // owning pointer.
  auto self = shared_from_this();
  // The object's own count stays; its ancestors' counts change. With 3 listed entries, the old
  // chain loses 3 and the new one gains 3, so the subtraction must come before `parent` is
  // cleared.
  const int moved = listedBelow;
  if (parent != nullptr)
    parent->CountListed(-moved);
  DetachFromParent();
  parent = newParent;
  if (newParent != nullptr) {
    newParent->children.push_back(self);
    ++newParent->childrenVersion;
    newParent->CountListed(moved);
  } else {
    engine->roots.push_back(self);
  }
  if (keepWorldPosition) {
    SetPosition(world);
    SetRotation(worldRotation);
  }
  // Runs after the tree and transform are settled, because it can trigger lifecycle callbacks.
  RefreshActive(parent == nullptr || parent->activeInHierarchy);
}

void GameObject::CountListed(int delta) {
  if (delta == 0)
    return;
  for (GameObject* o = this; o != nullptr; o = o->parent)
    o->listedBelow += delta;
}

// Starts at the parent, so an object is not its own descendant.
bool GameObject::IsDescendantOf(const GameObject& ancestor) const {
  for (const GameObject* p = parent; p != nullptr; p = p->parent) {
    if (p == &ancestor)
      return true;
  }
  return false;
}

// Takes the first live child that matches each name and does not back up: if two siblings share a
// name, the second is never searched. Empty parts are skipped, so "A//B" works like "A/B".
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty())
      continue;
    const GameObject* next = nullptr;
    for (const auto& child : current->children) {
      if (child->name == part && !child->destroyed) {
        next = child.get();
        break;
      }
    }
    if (next == nullptr)
      return nullptr;
    current = next;
  }
  return const_cast<GameObject*>(current);
}

std::string GameObject::Path() const {
  std::string result = name;
  for (const GameObject* p = parent; p != nullptr; p = p->parent)
    result.insert(0, "/").insert(0, p->name);
  return result;
}

Vec3 GameObject::LocalToWorld(Vec3 local) const {
  // `local` is in this object's own space: scale, rotate, then translate up the chain.
  Vec3 p = local;
  for (const GameObject* o = this; o != nullptr; o = o->parent) {
    const Transform& t = o->transform;
    // With scale 2, a turn of 90 degrees and position (10, 0), the point (1, 0) becomes (2, 0),
    // then (0, 2), then (10, 2). Another order would give another point.
    const Vec2 xy = Rotate(Vec2{p.x * t.localScale.x, p.y * t.localScale.y}, t.localRotation);
    p = Vec3{xy.x + t.localPosition.x, xy.y + t.localPosition.y,
             p.z * t.localScale.z + t.localPosition.z};
  }
  return p;
}

void GameObject::LocalToParent(std::span<Vec3> points) const {
  const Transform& t = transform;
  const Turn turn(t.localRotation);
  for (Vec3& p : points) {
    const Vec2 xy = turn.Apply(Vec2{p.x * t.localScale.x, p.y * t.localScale.y});
    p = Vec3{xy.x + t.localPosition.x, xy.y + t.localPosition.y,
             p.z * t.localScale.z + t.localPosition.z};
  }
}

void GameObject::LocalToWorld(std::span<Vec3> points) const {
  for (const GameObject* o = this; o != nullptr; o = o->parent)
    o->LocalToParent(points);
}

// Undoes the steps in reverse: (10, 2) becomes (0, 2), then (2, 0), then (1, 0) for that same
// transform. An axis scaled to zero has no inverse and gives 0.
Vec3 GameObject::WorldToLocal(Vec3 world) const {
  // Inverse of LocalToWorld, applied from the root down (the parents first, by recursion).
  const Vec3 p = parent != nullptr ? parent->WorldToLocal(world) : world;
  const Transform& t = transform;
  const Vec2 xy = Rotate(Vec2{p.x - t.localPosition.x, p.y - t.localPosition.y}, -t.localRotation);
  return Vec3{t.localScale.x != 0 ? xy.x / t.localScale.x : 0,
              t.localScale.y != 0 ? xy.y / t.localScale.y : 0,
              t.localScale.z != 0 ? (p.z - t.localPosition.z) / t.localScale.z : 0};
}

Vec3 GameObject::Position() const {
  // The local position is already in the parent's space, so the walk starts at the parent and
  // skips this object's own scale and rotation.
  return parent != nullptr ? parent->LocalToWorld(transform.localPosition)
                           : transform.localPosition;
}

void GameObject::SetPosition(Vec3 world) {
  transform.localPosition = parent != nullptr ? parent->WorldToLocal(world) : world;
}

// A plain sum up the chain, not wrapped to a full turn: 300 under 100 gives 400.
float GameObject::Rotation() const {
  float r = 0;
  for (const GameObject* o = this; o != nullptr; o = o->parent)
    r += o->transform.localRotation;
  return r;
}

void GameObject::SetRotation(float worldDegrees) {
  transform.localRotation = worldDegrees - (parent != nullptr ? parent->Rotation() : 0.0F);
}

// Multiplies the scales axis by axis and ignores rotation, so under a turned parent with unequal
// scales it does not describe the true world shape.
Vec3 GameObject::LossyScale() const {
  Vec3 s{1, 1, 1};
  for (const GameObject* o = this; o != nullptr; o = o->parent) {
    s = Vec3{s.x * o->transform.localScale.x, s.y * o->transform.localScale.y,
             s.z * o->transform.localScale.z};
  }
  return s;
}

}  // namespace quarzel
