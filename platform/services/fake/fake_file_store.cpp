/*
 * Keeps stored objects in a map by path. Put and Get record the request when called but touch the
 * map only in the completion, so held requests take effect in release order.
 */
#include "platform/services/fake/fake_file_store.h"

namespace quarzel {

void FakeFileStore::Put(const std::string& path, std::string bytes, const std::string& contentType,
                        PutDone done) {
  // The body is logged empty; the bytes themselves end up in `objects`.
  const bool fail = control.Record({"files", "Put", path, ""});
  control.Complete(
      [this, path, fail, bytes = std::move(bytes), contentType, done = std::move(done)]() mutable {
        if (fail) {
          done(CloudOutcome::Fault("injected failure"));
          return;
        }
        objects[path] = {std::move(bytes), contentType};
        done({});
      });
}

void FakeFileStore::Get(const std::string& path, std::size_t maxBytes, GetDone done) {
  const bool fail = control.Record({"files", "Get", path, ""});
  control.Complete([this, path, fail, maxBytes, done = std::move(done)] {
    FileRead read;
    const auto it = objects.find(path);
    // An injected failure hides whatever the lookup found. The limit is inclusive: with maxBytes
    // 3, three bytes are returned and four give TooLarge.
    if (fail)
      read.outcome = CloudOutcome::Fault("injected failure");
    else if (it == objects.end())
      read.outcome = CloudOutcome::Fault("NotFound");
    else if (it->second.bytes.size() > maxBytes)
      read.outcome = CloudOutcome::Fault("TooLarge");
    else
      read.bytes = it->second.bytes;
    done(std::move(read));
  });
}

}  // namespace quarzel
