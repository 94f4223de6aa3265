#pragma once

#include "server/auth/auth_service.h"
#include "server/http/request_handler.h"
#include "server/storage/store.h"

namespace quarzel::server {

// The JSON text of a large subtree, written from the store's rows as they are read (one
// snapshot on the scan connections) and handed on in pieces of about `pieceBytes`. Rows
// the reader may not see (AccessRules::CanReadRow) are left out as they pass, so the
// filter holds no more of the body than the stream does.
class SubtreeStream : public BodyStream {
 public:
  static constexpr std::size_t pieceBytes = std::size_t{64} * 1024;
  static constexpr std::size_t batchRows = 2000;

  SubtreeStream(Store& store, TreePath path, Caller reader)
      : store(store), path(std::move(path)), reader(std::move(reader)) {}
  void Produce(const std::function<bool(std::string)>& send) override;

 private:
  Store& store;
  TreePath path;
  Caller reader;
};

}  // namespace quarzel::server
