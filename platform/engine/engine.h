#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/audio_device.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/main_thread_queue.h"
#include "platform/engine/random_source.h"
#include "platform/engine/routine.h"
#include "platform/engine/tween_system.h"

namespace quarzel {

class Behaviour;
class Camera;
class Selectable;
class TextInput;
class ScrollList;

// Owns the scene tree, the clocks and the per-frame schedule. Each Frame runs, in
// order: input events, posted completions, Start of new behaviours, Update, due
// timed calls, routines whose wait is over, value animations, LateUpdate, then
// deferred destruction and scene loads. The engine never reads the wall clock: the
// caller passes each frame's real duration.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine the game objects of this thread live in (the latest constructed).
  static Engine* Current();

  // Objects.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Destruction is deferred to the end of the frame (or of the scene load under way).
  void Destroy(GameObject& object);
  void Destroy(Behaviour& component);
  void DontDestroyOnLoad(GameObject& object);
  const std::vector<std::shared_ptr<GameObject>>& Roots() const { return roots; }
  // Object by a path of names from a root ("Canvas/MainScreen/PlayOfflineButton").
  GameObject* Find(std::string_view path) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;

  // Scenes by build index. Loading is done at the end of the current frame (at once
  // when no frame is running): every root not marked to survive is destroyed, the
  // builder runs, then sceneLoaded is raised with the index.
  void RegisterScene(int buildIndex, std::string name, std::function<void(Engine&)> builder);
  void LoadScene(int buildIndex);
  int ActiveSceneIndex() const { return activeScene; }
  std::string ActiveSceneName() const;
  Event<int> sceneLoaded;

  // Raised with true when the app regains the focus, false when it loses it.
  Event<bool> applicationFocus;

  // Output pixels per canvas pixel of what the list is drawn on (0.75 in a 540 x 960
  // window; 1 until a window says otherwise), for art made at the output's resolution.
  // Setting another value raises outputScaleChanged with it.
  float OutputScale() const { return outputScale; }
  void SetOutputScale(float scale);
  Event<float> outputScaleChanged;

  // Clocks. Game time advances by real time x time scale.
  double Time() const { return gameTime; }
  double UnscaledTime() const { return realTime; }
  double DeltaTime() const { return gameDelta; }
  double UnscaledDeltaTime() const { return realDelta; }
  float TimeScale() const { return timeScale; }
  void SetTimeScale(float scale) { timeScale = scale < 0 ? 0 : scale; }
  std::uint64_t FrameCount() const { return frameCount; }

  void Frame(double realSeconds, const std::vector<InputEvent>& events = {});
  // Real seconds until the next timed call, routine deadline, animation end or end of a
  // countdown an Update steps (Behaviour::SecondsToUpdateDue), if any can come due
  // (game-time items never do while the time scale is 0).
  std::optional<double> SecondsToNextDue() const;
  // True while the next frame has work regardless of time: behaviours waiting for Start
  // or with an Update or LateUpdate that needs frames (Behaviour::NeedsFrames), routines
  // waiting a frame or a condition, posted completions. A frame loop may sleep until
  // SecondsToNextDue only while this is false.
  bool NeedsEveryFrame() const;

  // Timed calls by name, on game time.
  void Invoke(Behaviour& owner, const std::string& name, double delay, std::function<void()> call);
  void CancelInvoke(const Behaviour& owner, const std::string& name);
  void CancelInvoke(const Behaviour& owner);
  bool IsInvoking(const Behaviour& owner, const std::string& name) const;

  // Routines; the first segment runs at once.
  RoutineId StartRoutine(Behaviour& owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines(const Behaviour& owner);
  bool IsRoutineRunning(RoutineId id) const;

  TweenSystem& Tweens() { return tweens; }
  RandomSource& Random() { return random; }
  MainThreadQueue& Queue() { return queue; }
  const InputState& Input() const { return input; }

  // Single instances: the first claim of a type wins.
  Behaviour* SingleInstanceOf(std::type_index type) const;
  bool ClaimSingleInstance(std::type_index type, Behaviour& candidate);

  // Drawing and hit testing.
  Camera* MainCamera() const;
  void BuildDrawList(DrawList& out) const;
  // The control a press at this canvas point reaches, or null when none or covered.
  Selectable* ControlAt(Vec2 canvasPoint) const;
  TextInput* FocusedInput() const;
  void Focus(TextInput* input);

  void SetAudioDevice(AudioDevice* device) { audio = device; }
  AudioDevice* Audio() const { return audio; }

  // Removes one destroyed object from the tree; used by GameObject.
  void ScheduleDestroy(GameObject& object);

 private:
  friend class GameObject;
  friend class Behaviour;
  // A call by name on game time, kept by value in a queue ordered by due time, then start.
  struct TimedCall {
    double due = 0;
    std::uint64_t sequence = 0;
    const Behaviour* ownerAddress = nullptr;
    std::weak_ptr<Behaviour> owner;
    std::string name;
    std::function<void()> call;
  };
  // The routines a running one awaits, innermost last; most never await another, so the
  // outermost is kept in place and only deeper ones take a vector.
  class RoutineStack {
   public:
    RoutineStack() = default;
    RoutineStack(const RoutineStack&) = delete;
    RoutineStack& operator=(const RoutineStack&) = delete;
    ~RoutineStack() {
      if (outer)
        outer.destroy();
      for (auto h : inner)
        h.destroy();
    }
    bool Empty() const { return !outer; }
    Routine::Handle Top() const { return inner.empty() ? outer : inner.back(); }
    void Push(Routine::Handle h) {
      if (!outer)
        outer = h;
      else
        inner.push_back(h);
    }
    void Pop() {
      if (!inner.empty())
        inner.pop_back();
      else
        outer = {};
    }

   private:
    Routine::Handle outer;
    std::vector<Routine::Handle> inner;
  };
  struct RunningRoutine {
    RoutineId id = 0;
    std::weak_ptr<Behaviour> owner;
    const Behaviour* ownerAddress = nullptr;
    RoutineStack stack;
    RoutineWait::Kind kind = RoutineWait::Kind::None;
    double deadline = 0;
    std::uint64_t armedFrame = 0;
    std::function<bool()> predicate;
    bool queued = false;  // in one of the engine's wait queues
  };
  struct Scene {
    std::string name;
    std::function<void(Engine&)> builder;
  };
  struct Press {
    std::weak_ptr<Behaviour> control;
    std::weak_ptr<Behaviour> scroll;
    Vec2 start;
    Vec2 last;
    bool scrolling = false;
  };

  void HandleInput(const std::vector<InputEvent>& events);
  void PointerDown(const InputEvent& e);
  void PointerMove(const InputEvent& e);
  void PointerUp(const InputEvent& e);
  // Topmost raycast target at a canvas point, and whether it is a screen control.
  const GameObject* HitAt(Vec2 point, bool* onScreen) const;
  // Behaviours with something to do each frame, kept in tree order (sorted on demand).
  struct Listed {
    Behaviour* behaviour;
    GameObject* object;  // a behaviour leaves the lists before its object goes
    // Held while listed, so a pass's snapshot copies a strong reference instead of making
    // one from the weak self-reference (an atomic compare-and-swap each, every frame).
    std::shared_ptr<Behaviour> held;
  };
  struct BehaviourList {
    std::vector<Listed> items;
    std::uint64_t sortedAt = 0;  // tree version of the last sort
    bool sorted = true;
  };
  void JoinLists(Behaviour& component);
  void LeaveLists(Behaviour& component);
  void SortByTreeOrder(BehaviourList& list);
  void NumberTree();
  bool MovedSinceNumbering(const GameObject& object) const;
  // Copies a list, in tree order, into `out` holding each behaviour for the pass.
  void Snapshot(BehaviourList& list, std::vector<std::shared_ptr<Behaviour>>& out);
  // The update pass: the started behaviours with an Update and those starting this frame.
  void SnapshotUpdates(std::vector<std::shared_ptr<Behaviour>>& out);
  static bool InTreeOrder(const Listed& a, const Listed& b);
  void RunStarts(const std::vector<std::shared_ptr<Behaviour>>& pass);
  void RunUpdates(const std::vector<std::shared_ptr<Behaviour>>& pass, bool late);
  // Takes out the owner's calls (of that name, when one is given).
  void CancelTimedCalls(const Behaviour& owner, const std::string* name);
  void RunTimedCalls();
  void RunRoutines();
  bool AdvanceRoutine(RunningRoutine& routine);
  bool WaitSatisfied(const RunningRoutine& routine) const;
  void ArmWait(RunningRoutine& routine);
  // Takes a routine out of the wait queues and marks it for reaping.
  void Unqueue(RunningRoutine& routine);
  void Stop(RunningRoutine& routine);
  void FinishFrame();
  void DestroyNow(GameObject& object);
  void DoLoadScene(int buildIndex);

  std::vector<std::shared_ptr<GameObject>> roots;
  std::map<int, Scene> scenes;
  int activeScene = -1;
  std::optional<int> pendingScene;
  bool inFrame = false;
  bool finishing = false;
  BehaviourList starting;
  BehaviourList updating;
  BehaviourList lateUpdating;
  std::uint64_t treeVersion = 1;  // bumped whenever the tree's order changes
  std::uint64_t numberedAt = 0;
  // Moves of objects without listed behaviours, counted apart (see GameObject::movedAt).
  std::uint64_t unlistedMoves = 0;
  std::uint64_t numberedMoves = 0;
  std::uint64_t attachCount = 0;
  std::vector<GameObject*> numberingStack;
  // Reused between frames to spare allocations.
  std::vector<std::shared_ptr<Behaviour>> startPass;
  std::vector<std::shared_ptr<Behaviour>> updatePass;
  std::vector<RoutineId> duePass;
  std::vector<std::weak_ptr<GameObject>> pendingDestroy;
  std::vector<std::weak_ptr<Behaviour>> pendingComponentDestroy;

  double gameTime = 0;
  double realTime = 0;
  double gameDelta = 0;
  double realDelta = 0;
  float timeScale = 1;
  float outputScale = 1;
  std::uint64_t frameCount = 0;

  // Few are pending at once (a table has a handful): a flat queue beats a map and an index
  // by owner, whose nodes cost an allocation and a free on every call.
  std::vector<TimedCall> timedCalls;
  std::uint64_t nextSequence = 0;
  // Routines by id (start order, the order they resume in); those waiting for a time in
  // a queue by deadline per clock, the rest looked at every frame.
  std::map<RoutineId, RunningRoutine> routines;
  // Sorted, without repeats.
  std::vector<std::pair<double, RoutineId>> gameDeadlines;
  std::vector<std::pair<double, RoutineId>> realDeadlines;
  std::vector<RoutineId> everyFrame;
  std::vector<RoutineId> stopped;
  std::vector<RoutineId> reaping;
  RoutineId nextRoutineId = 0;

  TweenSystem tweens;
  RandomSource random;
  MainThreadQueue queue;
  InputState input;
  std::map<int, Press> presses;
  std::weak_ptr<Behaviour> focused;
  std::map<std::type_index, std::weak_ptr<Behaviour>> singleInstances;
  AudioDevice* audio = nullptr;
  Engine* previousCurrent = nullptr;
};

}  // namespace quarzel
