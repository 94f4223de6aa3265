/*
 * Keeps the database as one JSON tree addressed by '/'-joined paths. Requests are recorded when
 * made, but the tree is read or changed inside the completion, so a held Get sees the writes
 * released before it. Every write request ends in Put, which prunes the tree afterwards.
 */
#include "platform/services/fake/fake_database.h"

#include <vector>

namespace quarzel {
namespace {

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> keys;
  std::size_t start = 0;
  // An empty path gives no keys and so means the root. "a/b" gives "a" and "b"; "a/" gives "a" and
  // an empty key, because start may equal the size.
  while (start <= path.size() && !path.empty()) {
    const std::size_t slash = path.find('/', start);
    keys.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos)
      break;
    start = slash + 1;
  }
  return keys;
}

void Prune(nlohmann::json& node) {
  if (!node.is_object())
    return;
  for (auto it = node.begin(); it != node.end();) {
    // Children go first, so a parent they leave empty is removed too: {"a":{"b":null}} becomes {}.
    // Arrays are not entered, so nulls inside them stay.
    Prune(*it);
    if (it->is_null() || (it->is_object() && it->empty()))
      it = node.erase(it);
    else
      ++it;
  }
}

}  // namespace

std::optional<nlohmann::json> FakeDatabase::At(const std::string& path) const {
  const nlohmann::json* node = &root;
  for (const auto& key : Split(path)) {
    if (!node->is_object() || !node->contains(key))
      return std::nullopt;
    node = &(*node)[key];
  }
  if (node->is_object() && node->empty())
    return std::nullopt;
  return *node;
}

void FakeDatabase::Put(const std::string& path, const nlohmann::json& value) {
  nlohmann::json* node = &root;
  for (const auto& key : Split(path)) {
    // A plain value in the way is lost: when "a" holds 5, writing "a/b" turns "a" into an object.
    if (!node->is_object())
      *node = nlohmann::json::object();
    node = &(*node)[key];
  }
  *node = value;
  Prune(root);
  if (!root.is_object())
    root = nlohmann::json::object();
}

void FakeDatabase::Get(const std::string& path, ReadDone done) {
  const bool fail = control.Record({"db", "Get", path, ""});
  control.Complete([this, path, fail, done = std::move(done)] {
    DatabaseRead read;
    if (fail)
      read.outcome = CloudOutcome::Fault("injected failure");
    else
      read.value = At(path);
    done(std::move(read));
  });
}

void FakeDatabase::SetRawJson(const std::string& path, std::string json, WriteDone done) {
  const bool fail = control.Record({"db", "SetRaw", path, json});
  control.Complete([this, path, fail, json = std::move(json), done = std::move(done)] {
    // The false turns off parse exceptions; bad text gives a discarded value instead, reported as
    // InvalidJson with the tree untouched.
    nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    if (fail || value.is_discarded()) {
      done(CloudOutcome::Fault(fail ? "injected failure" : "InvalidJson"));
      return;
    }
    Put(path, value);
    done({});
  });
}

void FakeDatabase::Set(const std::string& path, const nlohmann::json& value, WriteDone done) {
  const bool fail = control.Record({"db", "Set", path, value.dump()});
  control.Complete([this, path, fail, value, done = std::move(done)] {
    if (fail) {
      done(CloudOutcome::Fault("injected failure"));
      return;
    }
    Put(path, value);
    done({});
  });
}

void FakeDatabase::Update(const std::string& path, const nlohmann::json& children, WriteDone done) {
  const bool fail = control.Record({"db", "Update", path, children.dump()});
  control.Complete([this, path, fail, children, done = std::move(done)] {
    if (fail || !children.is_object()) {
      done(CloudOutcome::Fault(fail ? "injected failure" : "InvalidValue"));
      return;
    }
    // Children not named keep their values, and a null removes its child through Prune. Key "x/y"
    // under path "p" is written at "p/x/y".
    for (const auto& [key, value] : children.items())
      Put(path.empty() ? key : std::string(path).append("/").append(key), value);
    done({});
  });
}

}  // namespace quarzel
