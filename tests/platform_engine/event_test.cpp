/*
 * Checks that a subscription lives exactly as long as the handle returned for it, through scopes,
 * moves, resets and the end of the event itself. Handlers may end subscriptions, add new ones or
 * destroy the event while it is being raised, and the tests fix what the running raise then does.
 * The last three tests tie this to behaviours, whose subscriptions must end with them whichever of
 * event and behaviour goes first.
 */
#include "platform/engine/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"

namespace quarzel {
namespace {

TEST(EventTest, SubscriptionEndsWithItsHandle) {
  Event<int> event;
  std::vector<int> seen;
  {
    Subscription scoped = event.Subscribe([&](int v) { seen.push_back(v); });
    EXPECT_TRUE(scoped.Active());
    event.Raise(1);
  }
  event.Raise(2);
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_EQ(event.Count(), 0U);

  // Multiplying by ten makes a call from this handler easy to tell from one by the first, should
  // it still be subscribed.
  Subscription reset = event.Subscribe([&](int v) { seen.push_back(v * 10); });
  reset.Reset();
  reset.Reset();  // a second end is harmless
  EXPECT_FALSE(reset.Active());
  event.Raise(3);
  EXPECT_EQ(seen, std::vector<int>{1});
}

TEST(EventTest, MovingKeepsOneSubscriptionAndAssigningOverEndsTheOld) {
  Event<> event;
  int first = 0;
  int second = 0;
  Subscription a = event.Subscribe([&] { ++first; });
  Subscription moved = std::move(a);
  EXPECT_FALSE(a.Active());  // NOLINT(bugprone-use-after-move): the moved-from handle is empty
  EXPECT_TRUE(moved.Active());
  event.Raise();
  EXPECT_EQ(first, 1);

  std::vector<Subscription> held;
  held.push_back(std::move(moved));
  held.push_back(event.Subscribe([&] { ++second; }));
  held.push_back(event.Subscribe([] {}));  // may reallocate: the handles move
  event.Raise();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);

  // Assigning over the first handle drops the handler that counts in first. The next raise runs
  // the old second handler and this one, so second goes from 1 to 1 + 1 + 10 = 12.
  held[0] = event.Subscribe([&] { second += 10; });
  event.Raise();
  EXPECT_EQ(first, 2) << "assigning over a handle left its old handler subscribed";
  EXPECT_EQ(second, 12);
  held.clear();
  EXPECT_EQ(event.Count(), 0U);
}

TEST(EventTest, HandleOutlivesItsEvent) {
  // Declared outside the block so that it is still alive after the event has been destroyed.
  Subscription survivor;
  {
    Event<const std::string&> event;
    survivor = event.Subscribe([](const std::string&) {});
    EXPECT_TRUE(survivor.Active());
  }
  EXPECT_FALSE(survivor.Active());
  survivor.Reset();  // reaches no freed event
}

TEST(EventTest, UnsubscribingDuringARaise) {
  Event<int> event;
  std::vector<std::string> calls;
  // Both handles exist before the handlers that capture them by reference, and are filled in
  // afterwards. Handlers run in subscription order, so first ends later before its turn and it is
  // skipped within the same raise.
  Subscription later;
  Subscription self;
  Subscription first = event.Subscribe([&](int) {
    calls.emplace_back("first");
    later.Reset();
  });
  self = event.Subscribe([&](int) {
    calls.emplace_back("self");
    self.Reset();  // ends itself while running: its captures must stay valid to the end
    calls.emplace_back("self after reset");
  });
  later = event.Subscribe([&](int) { calls.emplace_back("later"); });
  event.Raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "self after reset"}));
  // Of the three, only first is still subscribed.
  EXPECT_EQ(event.Count(), 1U);
}

TEST(EventTest, SubscribingDuringARaiseTakesEffectFromTheNext) {
  Event<> event;
  int added = 0;
  std::vector<Subscription> held;
  // The handler adds to the vector that holds its own handle, so that handle may move while its
  // handler runs. In the second raise it adds a third subscription, but only the one from the
  // first raise counts, hence 1.
  held.push_back(event.Subscribe([&] { held.push_back(event.Subscribe([&] { ++added; })); }));
  event.Raise();
  EXPECT_EQ(added, 0);
  event.Raise();
  EXPECT_EQ(added, 1);
}

TEST(EventTest, EventDestroyedDuringARaiseCallsNoFurtherHandler) {
  auto event = std::make_unique<Event<>>();
  int after = 0;
  // The handler frees the event whose Raise is still on the call stack, so Raise must not touch
  // the event's own members once a handler has returned without knowing it still exists.
  Subscription killer = event->Subscribe([&] { event.reset(); });
  Subscription next = event->Subscribe([&] { ++after; });
  event->Raise();
  EXPECT_EQ(event, nullptr);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(next.Active());
}

// Counts raises through Listen and through a handle it keeps itself.
class Listener : public Behaviour {
 public:
  Listener(Event<int>& listened, Event<>& held, int& calls)
      : listened(listened), held(held), calls(calls) {}

 protected:
  // Runs within AddComponent: the tests raise events right after it, without a step. One handler
  // adds the raised value and the other adds 100, so the sum shows which of them ran.
  void Awake() override {
    Listen(listened, [this](int v) { calls += v; });
    member = held.Subscribe([this] { calls += 100; });
  }

 private:
  Event<int>& listened;
  Event<>& held;
  int& calls;
  // Ends its subscription when the behaviour is freed, without help from Listen.
  Subscription member;
};

TEST(BehaviourEventTest, SubscriptionsEndWithTheBehaviour) {
  Event<int> listened;
  Event<> held;
  int calls = 0;
  Engine engine;
  Harness harness(engine);
  GameObject& object = engine.CreateObject("Listener");
  object.AddComponent<Listener>(listened, held, calls);
  listened.Raise(1);
  held.Raise();
  EXPECT_EQ(calls, 101);

  engine.Destroy(object);
  listened.Raise(1);  // destruction waits for the end of the frame
  EXPECT_EQ(calls, 102);
  harness.Step();
  listened.Raise(1);
  held.Raise();
  EXPECT_EQ(calls, 102);
  EXPECT_EQ(listened.Count(), 0U);
  EXPECT_EQ(held.Count(), 0U);
}

TEST(BehaviourEventTest, DestroyedButStillHeldBehaviourIsNotCalled) {
  Event<int> listened;
  Event<> held;
  int calls = 0;
  Engine engine;
  Harness harness(engine);
  GameObject& object = engine.CreateObject("Listener");
  // Shared ownership keeps the behaviour's memory alive after its object is destroyed, which
  // separates being destroyed from being freed.
  auto keep = object.AddComponent<Listener>(listened, held, calls).shared_from_this();
  std::weak_ptr<GameObject> objectHandle = keep->ObjectHandle();
  EXPECT_TRUE(keep->HasObject());
  EXPECT_EQ(objectHandle.lock().get(), &object);

  engine.Destroy(object);
  harness.Step();
  // The subscription made through Listen must be silent from destruction on, even though the
  // behaviour has not been freed yet.
  listened.Raise(1);
  EXPECT_EQ(calls, 0) << "a destroyed behaviour was still called";
  EXPECT_TRUE(keep->IsDestroyed());
  EXPECT_FALSE(keep->HasObject()) << "the handle still named a freed object";
  EXPECT_TRUE(keep->ObjectHandle().expired());
  keep.reset();
  EXPECT_EQ(listened.Count(), 0U);
}

TEST(BehaviourEventTest, ListenerOutlivesTheEvent) {
  Engine engine;
  Harness harness(engine);
  int calls = 0;
  GameObject& object = engine.CreateObject("Listener");
  {
    Event<int> listened;
    Event<> held;
    object.AddComponent<Listener>(listened, held, calls);
    listened.Raise(2);
  }
  engine.Destroy(object);
  harness.Step();  // freeing the behaviour ends subscriptions to events already gone
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace quarzel
