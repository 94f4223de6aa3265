#pragma once

#include <string>
#include <vector>

#include "platform/engine/behaviour.h"

namespace quarzel::testing {

// Records its lifecycle calls into a shared log as "name:Call".
class Recorder : public Behaviour {
 public:
  Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  int updates = 0;

 protected:
  void Awake() override { log.push_back(name + ":Awake"); }
  void OnEnable() override { log.push_back(name + ":OnEnable"); }
  void Start() override { log.push_back(name + ":Start"); }
  void Update() override { ++updates; }
  void OnDisable() override { log.push_back(name + ":OnDisable"); }
  void OnDestroy() override { log.push_back(name + ":OnDestroy"); }

 private:
  std::vector<std::string>& log;
  std::string name;
};

// A behaviour with nothing of its own, for owning timed calls and routines.
class Plain : public Behaviour {};

}  // namespace quarzel::testing
