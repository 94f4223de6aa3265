/*
 * Brings up a BackendManager on an engine that advances only when a test steps it, so the test
 * decides when replies arrive. The fake cloud posts its work to the engine's queue, and StepUntil
 * moves the frames on until a callback has run. Lines the manager logs are gathered in a vector
 * for Logged to search.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/cloud/backend_manager.h"
#include "engine/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "platform/services/fake/fake_cloud_services.h"

namespace quarzel::testing {

// A BackendManager on a headless engine with the in-memory cloud, signed in as "uidA".
class BackendFixture : public ::testing::Test {
 protected:
  void Start(bool withServerMessaging = false, DependencyCheck dependencies = DependencyCheck{}) {
    cloud = std::make_shared<FakeCloudServices>(
        [this](std::function<void()> f) { engine.Queue().Post(std::move(f)); },
        withServerMessaging);
    // Set before the manager exists, so its start-up check already gets this answer.
    cloud->dependencies = std::move(dependencies);
    game = &engine.CreateObject("GameManager").AddComponent<GameManager>();
    backend = &engine.CreateObject("BackendManager")
                   .AddComponent<BackendManager>(
                       cloud, [this](const std::string& line) { logs.push_back(line); });
    cloud->auth.SetSignedIn("uidA");
    harness.Step(2);
  }

  void SetUp() override { Start(); }

  // Steps frames until `done` holds; false after `frames` frames.
  bool StepUntil(const std::function<bool()>& done, int frames = 1200) {
    for (int i = 0; i < frames; ++i) {
      if (done())
        return true;
      harness.Step();
    }
    // One last look, so a condition met by the final step still counts.
    return done();
  }

  bool Logged(const std::string& part) const {
    for (const auto& line : logs) {
      if (line.find(part) != std::string::npos)
        return true;
    }
    return false;
  }

  // Declared ahead of the harness, which is built from it.
  Engine engine;
  Harness harness{engine};
  std::shared_ptr<FakeCloudServices> cloud;
  GameManager* game = nullptr;
  BackendManager* backend = nullptr;
  std::vector<std::string> logs;
};

}  // namespace quarzel::testing
