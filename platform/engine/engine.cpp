#include "platform/engine/engine.h"

#include <algorithm>

#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/selectable.h"
#include "platform/engine/text_input.h"

namespace quarzel {
namespace {

// Due times are compared with a tolerance far below a frame, so a fast-forward
// that lands on a deadline by float arithmetic still fires it in that frame.
constexpr double kDueTolerance = 1e-7;

thread_local Engine* currentEngine = nullptr;

}  // namespace

struct Engine::TimedCall {
  std::weak_ptr<Behaviour> owner;
  const Behaviour* ownerAddress = nullptr;
  std::string name;
  double due = 0;
  std::uint64_t sequence = 0;
  std::function<void()> call;
};

struct Engine::RunningRoutine {
  RoutineId id = 0;
  std::weak_ptr<Behaviour> owner;
  const Behaviour* ownerAddress = nullptr;
  std::vector<Routine::Handle> stack;  // innermost sub-routine last
  RoutineWait::Kind kind = RoutineWait::Kind::None;
  double deadline = 0;
  std::uint64_t armedFrame = 0;
  std::function<bool()> predicate;

  ~RunningRoutine() {
    for (auto h : stack)
      h.destroy();
  }
};

Engine::Engine() : tweens([this](bool unscaled) { return unscaled ? realTime : gameTime; }) {
  previousCurrent = currentEngine;
  currentEngine = this;
}

Engine::~Engine() {
  // Tear down with the engine still current, so OnDestroy handlers can reach it;
  // the audio device may already be gone.
  audio = nullptr;
  routines.clear();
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
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  if (parent != nullptr) {
    object->parent = parent;
    parent->children.push_back(object);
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
      c->live = false;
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
        c->live = false;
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

void Engine::CollectBehaviours(std::vector<std::weak_ptr<Behaviour>>& out) const {
  std::vector<const GameObject*> stack;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    stack.push_back(it->get());
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    if (!o->ActiveInHierarchy())
      continue;
    for (const auto& c : o->components)
      out.push_back(c);
    for (auto it = o->children.rbegin(); it != o->children.rend(); ++it)
      stack.push_back(it->get());
  }
}

void Engine::RunStarts(const std::vector<std::weak_ptr<Behaviour>>& all) {
  for (auto& weak : all) {
    auto c = weak.lock();
    if (c && !c->started && c->live && !c->destroyed) {
      c->started = true;
      c->Start();
    }
  }
}

void Engine::RunUpdates(const std::vector<std::weak_ptr<Behaviour>>& all, bool late) {
  for (auto& weak : all) {
    auto c = weak.lock();
    if (!c || !c->started || !c->live || c->destroyed)
      continue;
    if (late) {
      c->LateUpdate();
    } else {
      c->Update();
    }
  }
}

void Engine::Invoke(Behaviour& owner, const std::string& name, double delay,
                    std::function<void()> call) {
  auto entry = std::make_unique<TimedCall>();
  entry->owner = owner.weak_from_this();
  entry->ownerAddress = &owner;
  entry->name = name;
  entry->due = gameTime + std::max(0.0, delay);
  entry->sequence = ++nextSequence;
  entry->call = std::move(call);
  timedCalls.push_back(std::move(entry));
}

void Engine::CancelInvoke(const Behaviour& owner, const std::string& name) {
  std::erase_if(timedCalls,
                [&](const auto& t) { return t->ownerAddress == &owner && t->name == name; });
}

void Engine::CancelInvoke(const Behaviour& owner) {
  std::erase_if(timedCalls, [&](const auto& t) { return t->ownerAddress == &owner; });
}

bool Engine::IsInvoking(const Behaviour& owner, const std::string& name) const {
  return std::any_of(timedCalls.begin(), timedCalls.end(),
                     [&](const auto& t) { return t->ownerAddress == &owner && t->name == name; });
}

void Engine::RunTimedCalls() {
  // Only calls scheduled before this step may fire in it; each is looked up again
  // before it runs because an earlier call may have cancelled it.
  const std::uint64_t lastSequence = nextSequence;
  for (;;) {
    TimedCall* best = nullptr;
    for (auto& t : timedCalls) {
      if (t->sequence > lastSequence || t->due > gameTime + kDueTolerance)
        continue;
      if (best == nullptr || t->due < best->due ||
          (t->due == best->due && t->sequence < best->sequence)) {
        best = t.get();
      }
    }
    if (best == nullptr)
      break;
    auto owner = best->owner.lock();
    auto call = std::move(best->call);
    const std::uint64_t sequence = best->sequence;
    std::erase_if(timedCalls, [sequence](const auto& t) { return t->sequence == sequence; });
    if (owner && !owner->destroyed && call)
      call();
  }
}

RoutineId Engine::StartRoutine(Behaviour& owner, Routine routine) {
  if (!routine.Valid() || !owner.Object().ActiveInHierarchy())
    return 0;
  auto running = std::make_unique<RunningRoutine>();
  running->id = ++nextRoutineId;
  running->owner = owner.weak_from_this();
  running->ownerAddress = &owner;
  running->stack.push_back(routine.Release());
  RunningRoutine* raw = running.get();
  routines.push_back(std::move(running));
  const RoutineId id = raw->id;
  // The first segment runs now, as part of the caller.
  if (!AdvanceRoutine(*raw)) {
    std::erase_if(routines, [id](const auto& r) { return r->id == id; });
  }
  return id;
}

void Engine::StopRoutine(RoutineId id) {
  // Marked here and reaped by the routine step, so a routine may stop itself safely.
  for (auto& r : routines) {
    if (r->id == id)
      r->ownerAddress = nullptr;
  }
}

void Engine::StopAllRoutines(const Behaviour& owner) {
  for (auto& r : routines) {
    if (r->ownerAddress == &owner)
      r->ownerAddress = nullptr;
  }
}

bool Engine::IsRoutineRunning(RoutineId id) const {
  return std::any_of(routines.begin(), routines.end(),
                     [id](const auto& r) { return r->id == id && r->ownerAddress != nullptr; });
}

void Engine::ArmWait(RunningRoutine& r) {
  RoutineWait& wait = r.stack.back().promise().wait;
  r.kind = wait.kind;
  r.armedFrame = frameCount;
  r.predicate = std::move(wait.predicate);
  switch (wait.kind) {
    case RoutineWait::Kind::GameSeconds:
      r.deadline = gameTime + std::max(0.0, wait.seconds);
      break;
    case RoutineWait::Kind::RealSeconds:
      r.deadline = realTime + std::max(0.0, wait.seconds);
      break;
    default:
      r.deadline = 0;
      break;
  }
  wait = RoutineWait{};
}

bool Engine::AdvanceRoutine(RunningRoutine& r) {
  // Resumes the innermost routine; returns false once the whole stack has ended.
  while (!r.stack.empty()) {
    if (r.ownerAddress == nullptr)
      return false;
    Routine::Handle top = r.stack.back();
    top.resume();
    if (r.ownerAddress == nullptr)
      return false;  // stopped from inside itself
    if (top.done()) {
      top.destroy();
      r.stack.pop_back();
      continue;  // the caller resumes at once
    }
    RoutineWait& wait = top.promise().wait;
    if (wait.kind == RoutineWait::Kind::Child) {
      auto child = Routine::Handle::from_address(wait.child.address());
      wait = RoutineWait{};
      r.stack.push_back(child);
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
  std::vector<RoutineId> ids;
  for (const auto& r : routines)
    ids.push_back(r->id);
  for (RoutineId id : ids) {
    auto it =
        std::find_if(routines.begin(), routines.end(), [id](const auto& r) { return r->id == id; });
    if (it == routines.end())
      continue;
    RunningRoutine& r = **it;
    auto owner = r.owner.lock();
    if (r.ownerAddress == nullptr || !owner || owner->destroyed ||
        !owner->Object().ActiveInHierarchy()) {
      r.ownerAddress = nullptr;
      continue;
    }
    if (!WaitSatisfied(r))
      continue;
    if (!AdvanceRoutine(r))
      r.ownerAddress = nullptr;
  }
  std::erase_if(routines, [](const auto& r) { return r->ownerAddress == nullptr; });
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
  std::optional<double> best;
  auto consider = [&best](double seconds) {
    seconds = std::max(0.0, seconds);
    if (!best || seconds < *best)
      best = seconds;
  };
  const bool gameRuns = timeScale > 0;
  if (gameRuns) {
    for (const auto& t : timedCalls)
      consider((t->due - gameTime) / timeScale);
    if (auto end = const_cast<TweenSystem&>(tweens).NextEnd(false))
      consider((*end - gameTime) / timeScale);
  }
  if (auto end = const_cast<TweenSystem&>(tweens).NextEnd(true))
    consider(*end - realTime);
  for (const auto& r : routines) {
    if (r->ownerAddress == nullptr)
      continue;
    if (r->kind == RoutineWait::Kind::GameSeconds && gameRuns)
      consider((r->deadline - gameTime) / timeScale);
    if (r->kind == RoutineWait::Kind::RealSeconds)
      consider(r->deadline - realTime);
  }
  return best;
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
  // One walk of the tree serves Start and Update: a behaviour created during them gets its
  // Start next frame anyway. Late update walks again, for what the frame has changed.
  frameBehaviours.clear();
  CollectBehaviours(frameBehaviours);
  RunStarts(frameBehaviours);
  RunUpdates(frameBehaviours, false);
  RunTimedCalls();
  RunRoutines();
  tweens.Step();
  frameBehaviours.clear();
  CollectBehaviours(frameBehaviours);
  RunUpdates(frameBehaviours, true);
  inFrame = false;
  FinishFrame();
}

}  // namespace quarzel
