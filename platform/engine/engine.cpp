#include "platform/engine/engine.h"

#include <algorithm>

#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/routine_waits.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/selectable.h"
#include "platform/engine/text_input.h"

namespace quarzel {
namespace {

// Due times are compared with a tolerance far below a frame, so a fast-forward
// that lands on a deadline by float arithmetic still fires it in that frame.
constexpr double kDueTolerance = 1e-7;

thread_local Engine* currentEngine = nullptr;

// Sorted flat sets: the wait queues hold a few entries, and a tree's nodes cost an
// allocation and a free each time a routine waits.
template <typename T>
void InsertSorted(std::vector<T>& set, const T& value) {
  auto at = std::lower_bound(set.begin(), set.end(), value);
  if (at == set.end() || *at != value)
    set.insert(at, value);
}

template <typename T>
void EraseSorted(std::vector<T>& set, const T& value) {
  auto at = std::lower_bound(set.begin(), set.end(), value);
  if (at != set.end() && *at == value)
    set.erase(at);
}

}  // namespace

Engine::Engine() : tweens([this](bool unscaled) { return unscaled ? realTime : gameTime; }) {
  previousCurrent = currentEngine;
  currentEngine = this;
}

Engine::~Engine() {
  // Tear down with the engine still current, so OnDestroy handlers can reach it;
  // the audio device may already be gone.
  audio = nullptr;
  routines.clear();
  gameDeadlines.clear();
  realDeadlines.clear();
  everyFrame.clear();
  timedCalls.clear();
  auto doomed = roots;
  for (auto& root : doomed)
    DestroyNow(*root);
  roots.clear();
  if (currentEngine == this)
    currentEngine = previousCurrent;
}

Engine* Engine::Current() {
  return currentEngine;
}

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
  // A new object holds no listed behaviour yet, so the lists' order stands.
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  object->movedAt = ++unlistedMoves;  // not numbered yet
  if (parent != nullptr) {
    object->parent = parent;
    parent->children.push_back(object);
    ++parent->childrenVersion;
    object->activeInHierarchy = parent->activeInHierarchy;
  } else {
    roots.push_back(object);
  }
  return *object;
}

void Engine::Destroy(GameObject& object) {
  if (object.destroyPending)
    return;
  object.destroyPending = true;
  pendingDestroy.push_back(object.Handle());
}

void Engine::ScheduleDestroy(GameObject& object) {
  Destroy(object);
}

void Engine::Destroy(Behaviour& component) {
  pendingComponentDestroy.push_back(component.weak_from_this());
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  while (root->parent != nullptr)
    root = root->parent;
  root->survivesSceneLoad = true;
}

void Engine::DestroyNow(GameObject& object) {
  if (object.destroyed)
    return;
  auto keep = object.shared_from_this();
  // Children first, as their components may use their parents in OnDestroy.
  auto kids = object.children;
  for (auto& child : kids)
    DestroyNow(*child);
  object.destroyed = true;
  for (auto& c : object.components) {
    if (c->live) {
      c->SetLive(false);
      c->OnDisable();
    }
  }
  for (auto& c : object.components) {
    CancelInvoke(*c);
    StopAllRoutines(*c);
    if (c->awoken && !c->destroyed) {
      c->destroyed = true;
      c->OnDestroy();
    }
    c->destroyed = true;
  }
  tweens.Cancel(object);
  object.activeInHierarchy = false;
  object.DetachFromParent();
}

GameObject* Engine::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& root : roots) {
    if (root->destroyed || root->Name() != first)
      continue;
    if (slash == std::string_view::npos)
      return root.get();
    if (GameObject* found = root->Find(path.substr(slash + 1)))
      return found;
  }
  return nullptr;
}

namespace {
void CollectTagged(const GameObject& object, std::string_view tag, std::vector<GameObject*>& out) {
  if (object.tag == tag && !object.IsDestroyPending())
    out.push_back(const_cast<GameObject*>(&object));
  for (const auto& child : object.Children())
    CollectTagged(*child, tag, out);
}
}  // namespace

std::vector<GameObject*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& root : roots)
    CollectTagged(*root, tag, out);
  return out;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  for (GameObject* o : FindAllWithTag(tag)) {
    if (o->ActiveInHierarchy())
      return o;
  }
  return nullptr;
}

void Engine::RegisterScene(int buildIndex, std::string name, std::function<void(Engine&)> builder) {
  scenes[buildIndex] = Scene{std::move(name), std::move(builder)};
}

void Engine::SetOutputScale(float scale) {
  if (!(scale > 0) || scale == outputScale)
    return;
  outputScale = scale;
  outputScaleChanged.Raise(scale);
}

void Engine::LoadScene(int buildIndex) {
  if (scenes.find(buildIndex) == scenes.end())
    return;
  pendingScene = buildIndex;
  if (!inFrame && !finishing)
    FinishFrame();
}

std::string Engine::ActiveSceneName() const {
  auto it = scenes.find(activeScene);
  return it == scenes.end() ? std::string{} : it->second.name;
}

void Engine::DoLoadScene(int buildIndex) {
  auto doomed = roots;
  for (auto& root : doomed) {
    if (!root->survivesSceneLoad)
      DestroyNow(*root);
  }
  activeScene = buildIndex;
  scenes[buildIndex].builder(*this);
  sceneLoaded.Raise(buildIndex);
}

void Engine::FinishFrame() {
  if (finishing)
    return;
  finishing = true;
  // Destruction and loads may cascade (OnDestroy destroying others); settle them all.
  for (int guard = 0; guard < 64; ++guard) {
    if (pendingDestroy.empty() && pendingComponentDestroy.empty() && !pendingScene)
      break;
    auto objects = std::move(pendingDestroy);
    pendingDestroy.clear();
    for (auto& weak : objects) {
      if (auto o = weak.lock())
        DestroyNow(*o);
    }
    auto comps = std::move(pendingComponentDestroy);
    pendingComponentDestroy.clear();
    for (auto& weak : comps) {
      auto c = weak.lock();
      const auto object = c ? c->gameObject.lock() : nullptr;
      if (!c || c->destroyed || object == nullptr)
        continue;
      if (c->live) {
        c->SetLive(false);
        c->OnDisable();
      }
      CancelInvoke(*c);
      StopAllRoutines(*c);
      if (c->awoken)
        c->OnDestroy();
      c->destroyed = true;
      auto& list = object->components;
      std::erase_if(list, [&c](const auto& p) { return p == c; });
    }
    if (pendingScene) {
      const int index = *pendingScene;
      pendingScene.reset();
      DoLoadScene(index);
    }
  }
  finishing = false;
}

void Engine::JoinLists(Behaviour& c) {
  GameObject* object = &c.Object();
  int joined = 0;
  // Most calls join nothing (a started behaviour without per-frame work): the reference is
  // taken only for a list joined.
  std::shared_ptr<Behaviour> held;
  auto join = [&c, object, &held, &joined](BehaviourList& list) {
    if (!held)
      held = c.shared_from_this();
    list.items.push_back(Listed{&c, object, held});
    list.sorted = false;
    ++joined;
  };
  // One not started yet waits in `starting` alone (shown and hidden again before a frame,
  // it never reaches the update lists); it joins those as its Start is called.
  if (!c.started) {
    join(starting);
  } else {
    if (c.hasUpdate)
      join(updating);
    if (c.hasLateUpdate)
      join(lateUpdating);
  }
  if (joined > 0) {
    // Moves of objects without listed behaviours were not counted: an object that moved
    // (or was made) since the numbering, or under an ancestor that did, is numbered
    // afresh. Other unlisted moves change no listed object's order.
    if (object->listedBelow == 0 && MovedSinceNumbering(*object))
      ++treeVersion;
    object->CountListed(joined);
  }
}

void Engine::LeaveLists(Behaviour& c) {
  // A behaviour is only in the lists its flags allow (one whose flag fell during a pass is
  // still there until the pass's sweep, which takes it out and uncounts it).
  for (BehaviourList* list : {&starting, &updating, &lateUpdating}) {
    if ((list == &starting && c.started) || (list == &updating && (!c.started || !c.hasUpdate)) ||
        (list == &lateUpdating && (!c.started || !c.hasLateUpdate)))
      continue;
    auto it = std::find_if(list->items.begin(), list->items.end(),
                           [&c](const Listed& e) { return e.behaviour == &c; });
    if (it != list->items.end()) {
      it->object->CountListed(-1);
      list->items.erase(it);  // keeps the order of the rest
    }
  }
}

bool Engine::InTreeOrder(const Listed& a, const Listed& b) {
  const std::uint64_t ta = a.object->treeIndex;
  const std::uint64_t tb = b.object->treeIndex;
  return ta != tb ? ta < tb : a.behaviour->attachOrder < b.behaviour->attachOrder;
}

void Engine::NumberTree() {
  std::uint64_t next = 0;
  auto& stack = numberingStack;
  stack.clear();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    stack.push_back(it->get());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->treeIndex = ++next;
    for (auto it = o->children.rbegin(); it != o->children.rend(); ++it)
      stack.push_back(it->get());
  }
  numberedAt = treeVersion;
  numberedMoves = unlistedMoves;
}

bool Engine::MovedSinceNumbering(const GameObject& object) const {
  for (const GameObject* o = &object; o != nullptr; o = o->parent) {
    if (o->movedAt > numberedMoves)
      return true;
  }
  return false;
}

void Engine::SortByTreeOrder(BehaviourList& list) {
  if (list.sorted && list.sortedAt == treeVersion)
    return;
  if (list.items.size() > 1) {
    if (numberedAt != treeVersion)
      NumberTree();
    std::sort(list.items.begin(), list.items.end(), InTreeOrder);
  }
  list.sorted = true;
  list.sortedAt = treeVersion;
}

void Engine::Snapshot(BehaviourList& list, std::vector<std::shared_ptr<Behaviour>>& out) {
  SortByTreeOrder(list);
  out.clear();
  for (const Listed& e : list.items)
    out.push_back(e.held);
}

void Engine::SnapshotUpdates(std::vector<std::shared_ptr<Behaviour>>& out) {
  // The update pass is every live behaviour with an Update in tree order: the started ones
  // in `updating`, and those about to start, which wait in `starting` (already sorted).
  SortByTreeOrder(updating);
  out.clear();
  const auto& started = updating.items;
  const auto& waiting = starting.items;
  if (!started.empty() && !waiting.empty() && numberedAt != treeVersion)
    NumberTree();  // a list of one is sorted without numbering
  auto a = started.begin();
  auto b = waiting.begin();
  while (a != started.end() || b != waiting.end()) {
    if (b != waiting.end() && !b->behaviour->hasUpdate) {
      ++b;
      continue;
    }
    const bool takeWaiting = a == started.end() || (b != waiting.end() && InTreeOrder(*b, *a));
    out.push_back(takeWaiting ? (b++)->held : (a++)->held);
  }
}

void Engine::RunStarts(const std::vector<std::shared_ptr<Behaviour>>& pass) {
  if (pass.empty())
    return;
  for (const auto& c : pass) {
    if (!c->started && c->live && !c->destroyed) {
      c->started = true;
      JoinLists(*c);  // the update lists, now that it has started
      c->Start();
    }
  }
  std::erase_if(starting.items, [](const Listed& e) {
    if (e.behaviour->started)
      e.object->CountListed(-1);
    return e.behaviour->started;
  });
}

void Engine::RunUpdates(const std::vector<std::shared_ptr<Behaviour>>& pass, bool late) {
  if (pass.empty())
    return;
  bool dropped = false;
  for (const auto& c : pass) {
    if (!c->started || !c->live || c->destroyed)
      continue;
    if (late) {
      c->LateUpdate();
      dropped = dropped || !c->hasLateUpdate;
    } else {
      c->Update();
      dropped = dropped || !c->hasUpdate;
    }
  }
  // Behaviours whose base version ran have nothing to do each frame.
  if (dropped && late)
    std::erase_if(lateUpdating.items, [](const Listed& e) {
      if (!e.behaviour->hasLateUpdate)
        e.object->CountListed(-1);
      return !e.behaviour->hasLateUpdate;
    });
  if (dropped && !late)
    std::erase_if(updating.items, [](const Listed& e) {
      if (!e.behaviour->hasUpdate)
        e.object->CountListed(-1);
      return !e.behaviour->hasUpdate;
    });
}

void Engine::Invoke(Behaviour& owner, const std::string& name, double delay,
                    std::function<void()> call) {
  TimedCall entry;
  entry.due = gameTime + std::max(0.0, delay);
  entry.sequence = ++nextSequence;
  entry.ownerAddress = &owner;
  entry.owner = owner.weak_from_this();
  entry.name = name;
  entry.call = std::move(call);
  // Due order, then start order: a new call goes after every one due no later than it,
  // which is nearly always the end.
  if (timedCalls.empty() || timedCalls.back().due <= entry.due) {
    timedCalls.push_back(std::move(entry));
    return;
  }
  auto at = std::upper_bound(timedCalls.begin(), timedCalls.end(), entry.due,
                             [](double due, const TimedCall& c) { return due < c.due; });
  timedCalls.insert(at, std::move(entry));
}

void Engine::CancelTimedCalls(const Behaviour& owner, const std::string* name) {
  for (std::size_t i = 0; i < timedCalls.size();) {
    TimedCall& c = timedCalls[i];
    if (c.ownerAddress != &owner || (name != nullptr && c.name != *name)) {
      ++i;
      continue;
    }
    // Out of the queue before what the call holds is let go: a destructor may reach the
    // engine again.
    const TimedCall gone = std::move(c);
    timedCalls.erase(timedCalls.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void Engine::CancelInvoke(const Behaviour& owner, const std::string& name) {
  CancelTimedCalls(owner, &name);
}

void Engine::CancelInvoke(const Behaviour& owner) {
  CancelTimedCalls(owner, nullptr);
}

bool Engine::IsInvoking(const Behaviour& owner, const std::string& name) const {
  return std::any_of(timedCalls.begin(), timedCalls.end(), [&](const TimedCall& c) {
    return c.ownerAddress == &owner && c.name == name;
  });
}

void Engine::RunTimedCalls() {
  // Only calls scheduled before this step may fire in it, earliest due first; the queue
  // is looked at again before each call because an earlier one may have cancelled it.
  const std::uint64_t lastSequence = nextSequence;
  const double now = gameTime + kDueTolerance;
  for (;;) {
    std::size_t i = 0;
    while (i < timedCalls.size() && timedCalls[i].due <= now &&
           timedCalls[i].sequence > lastSequence)
      ++i;
    if (i == timedCalls.size() || timedCalls[i].due > now)
      break;
    TimedCall taken = std::move(timedCalls[i]);
    timedCalls.erase(timedCalls.begin() + static_cast<std::ptrdiff_t>(i));
    auto owner = taken.owner.lock();
    if (owner && !owner->destroyed && taken.call)
      taken.call();
  }
}

RoutineId Engine::StartRoutine(Behaviour& owner, Routine routine) {
  if (!routine.Valid() || !owner.Object().ActiveInHierarchy())
    return 0;
  const RoutineId id = ++nextRoutineId;
  // Ids rise, so the new one goes at the map's end.
  RunningRoutine* raw = &routines.try_emplace(routines.end(), id)->second;
  raw->id = id;
  raw->owner = owner.weak_from_this();
  raw->ownerAddress = &owner;
  raw->stack.Push(routine.Release());
  // The first segment runs now, as part of the caller.
  if (!AdvanceRoutine(*raw)) {
    Unqueue(*raw);
    routines.erase(id);
  }
  return id;
}

void Engine::Unqueue(RunningRoutine& r) {
  if (!r.queued)
    return;
  r.queued = false;
  switch (r.kind) {
    case RoutineWait::Kind::GameSeconds:
      EraseSorted(gameDeadlines, std::pair{r.deadline, r.id});
      break;
    case RoutineWait::Kind::RealSeconds:
      EraseSorted(realDeadlines, std::pair{r.deadline, r.id});
      break;
    default:
      EraseSorted(everyFrame, r.id);
      break;
  }
}

void Engine::Stop(RunningRoutine& r) {
  // Marked here and reaped by the routine step, so a routine may stop itself safely.
  Unqueue(r);
  if (r.ownerAddress != nullptr)
    stopped.push_back(r.id);
  r.ownerAddress = nullptr;
}

void Engine::StopRoutine(RoutineId id) {
  auto it = routines.find(id);
  if (it != routines.end())
    Stop(it->second);
}

void Engine::StopAllRoutines(const Behaviour& owner) {
  for (auto& [id, r] : routines) {
    if (r.ownerAddress == &owner)
      Stop(r);
  }
}

bool Engine::IsRoutineRunning(RoutineId id) const {
  auto it = routines.find(id);
  return it != routines.end() && it->second.ownerAddress != nullptr;
}

void Engine::ArmWait(RunningRoutine& r) {
  RoutineWait& wait = r.stack.Top().promise().wait;
  Unqueue(r);
  r.kind = wait.kind;
  r.armedFrame = frameCount;
  r.predicate = std::move(wait.predicate);
  switch (wait.kind) {
    case RoutineWait::Kind::GameSeconds:
      r.deadline = gameTime + std::max(0.0, wait.seconds);
      InsertSorted(gameDeadlines, std::pair{r.deadline, r.id});
      break;
    case RoutineWait::Kind::RealSeconds:
      r.deadline = realTime + std::max(0.0, wait.seconds);
      InsertSorted(realDeadlines, std::pair{r.deadline, r.id});
      break;
    default:
      r.deadline = 0;
      InsertSorted(everyFrame, r.id);
      break;
  }
  r.queued = true;
  wait = RoutineWait{};
}

bool Engine::AdvanceRoutine(RunningRoutine& r) {
  // Resumes the innermost routine; returns false once the whole stack has ended.
  while (!r.stack.Empty()) {
    if (r.ownerAddress == nullptr)
      return false;
    Routine::Handle top = r.stack.Top();
    top.resume();
    if (r.ownerAddress == nullptr)
      return false;  // stopped from inside itself
    if (top.done()) {
      top.destroy();
      r.stack.Pop();
      continue;  // the caller resumes at once
    }
    RoutineWait& wait = top.promise().wait;
    if (wait.kind == RoutineWait::Kind::Child) {
      auto child = Routine::Handle::from_address(wait.child.address());
      wait = RoutineWait{};
      r.stack.Push(child);
      continue;
    }
    ArmWait(r);
    return true;
  }
  return false;
}

bool Engine::WaitSatisfied(const RunningRoutine& r) const {
  if (frameCount <= r.armedFrame)
    return false;
  switch (r.kind) {
    case RoutineWait::Kind::GameSeconds:
      return gameTime + kDueTolerance >= r.deadline;
    case RoutineWait::Kind::RealSeconds:
      return realTime + kDueTolerance >= r.deadline;
    case RoutineWait::Kind::Until:
      return !r.predicate || r.predicate();
    case RoutineWait::Kind::NextFrame:
    case RoutineWait::Kind::None:
    case RoutineWait::Kind::Child:
      return true;
  }
  return true;
}

void Engine::RunRoutines() {
  // The routines whose wait may be over, resumed in start order; one started or armed
  // during this step waits for the next.
  duePass.assign(everyFrame.begin(), everyFrame.end());
  for (const auto& [deadline, id] : gameDeadlines) {
    if (deadline > gameTime + kDueTolerance)
      break;
    duePass.push_back(id);
  }
  for (const auto& [deadline, id] : realDeadlines) {
    if (deadline > realTime + kDueTolerance)
      break;
    duePass.push_back(id);
  }
  std::sort(duePass.begin(), duePass.end());
  for (RoutineId id : duePass) {
    auto it = routines.find(id);
    if (it == routines.end())
      continue;
    RunningRoutine& r = it->second;
    if (r.ownerAddress == nullptr)
      continue;
    auto owner = r.owner.lock();
    if (!owner || owner->destroyed || !owner->Object().ActiveInHierarchy()) {
      Stop(r);
      continue;
    }
    if (!WaitSatisfied(r))
      continue;
    Unqueue(r);
    if (!AdvanceRoutine(r))
      Stop(r);
  }
  // Swapped with a kept buffer, so neither list is allocated anew each frame.
  reaping.swap(stopped);
  for (RoutineId id : reaping)
    routines.erase(id);
  reaping.clear();
}

Behaviour* Engine::SingleInstanceOf(std::type_index type) const {
  auto it = singleInstances.find(type);
  if (it == singleInstances.end())
    return nullptr;
  auto locked = it->second.lock();
  if (!locked || locked->destroyed)
    return nullptr;
  return locked.get();
}

bool Engine::ClaimSingleInstance(std::type_index type, Behaviour& candidate) {
  Behaviour* existing = SingleInstanceOf(type);
  if (existing != nullptr && existing != &candidate)
    return false;
  singleInstances[type] = candidate.weak_from_this();
  return true;
}

TextInput* Engine::FocusedInput() const {
  auto locked = focused.lock();
  return locked ? dynamic_cast<TextInput*>(locked.get()) : nullptr;
}

void Engine::Focus(TextInput* field) {
  TextInput* previous = FocusedInput();
  if (previous == field)
    return;
  focused.reset();
  if (previous != nullptr)
    previous->EndEdit();
  if (field != nullptr)
    focused = field->weak_from_this();
}

std::optional<double> Engine::SecondsToNextDue() const {
  // A plain number and a flag while looking: asked a few times a frame.
  double best = 0;
  bool any = false;
  auto consider = [&best, &any](double seconds) {
    seconds = std::max(0.0, seconds);
    if (!any || seconds < best)
      best = seconds;
    any = true;
  };
  const bool gameRuns = timeScale > 0;
  if (gameRuns) {
    if (!timedCalls.empty())
      consider((timedCalls.front().due - gameTime) / timeScale);
    if (!gameDeadlines.empty())
      consider((gameDeadlines.begin()->first - gameTime) / timeScale);
    if (auto end = const_cast<TweenSystem&>(tweens).NextEnd(false))
      consider((*end - gameTime) / timeScale);
    // Countdowns stepped in an Update; after the first look only those that tell one are asked.
    for (const Listed& e : updating.items) {
      if (!e.behaviour->reportsUpdateDue)
        continue;
      if (auto due = e.behaviour->SecondsToUpdateDue())
        consider(*due / timeScale);
    }
  }
  if (auto end = const_cast<TweenSystem&>(tweens).NextEnd(true))
    consider(*end - realTime);
  if (!realDeadlines.empty())
    consider(realDeadlines.begin()->first - realTime);
  return any ? std::optional<double>(best) : std::nullopt;
}

bool Engine::NeedsEveryFrame() const {
  // Asked before every frame; the plain checks come first.
  if (!starting.items.empty() || pendingScene.has_value() || !pendingDestroy.empty() ||
      !pendingComponentDestroy.empty() || queue.Pending() > 0)
    return true;
  const auto needsFrames = [](const BehaviourList& list) {
    return std::any_of(list.items.begin(), list.items.end(),
                       [](const Listed& e) { return e.behaviour->NeedsFrames(); });
  };
  if (needsFrames(updating) || needsFrames(lateUpdating))
    return true;
  // A routine waiting on a woken condition needs a frame only once the condition holds
  // (it was made true outside a frame, or during the one that armed the wait).
  return std::any_of(everyFrame.begin(), everyFrame.end(), [this](RoutineId id) {
    auto it = routines.find(id);
    if (it == routines.end())
      return true;
    const RunningRoutine& r = it->second;
    const auto* woken =
        r.kind == RoutineWait::Kind::Until ? r.predicate.target<WokenCondition>() : nullptr;
    return woken == nullptr || (*woken)();
  });
}

void Engine::Frame(double realSeconds, const std::vector<InputEvent>& events) {
  if (activeScene < 0 && !scenes.empty() && !pendingScene)
    pendingScene = scenes.begin()->first;
  if (pendingScene)
    FinishFrame();
  inFrame = true;
  ++frameCount;
  realDelta = std::max(0.0, realSeconds);
  gameDelta = realDelta * timeScale;
  realTime += realDelta;
  gameTime += gameDelta;

  HandleInput(events);
  queue.Drain();
  // One snapshot serves Start and Update: a behaviour that becomes live during them gets
  // its Start and Update next frame. LateUpdate takes the lists as the frame has left them.
  Snapshot(starting, startPass);
  SnapshotUpdates(updatePass);
  RunStarts(startPass);
  RunUpdates(updatePass, false);
  RunTimedCalls();
  RunRoutines();
  tweens.Step();
  Snapshot(lateUpdating, updatePass);
  RunUpdates(updatePass, true);
  startPass.clear();
  updatePass.clear();
  inFrame = false;
  FinishFrame();
}

}  // namespace quarzel
