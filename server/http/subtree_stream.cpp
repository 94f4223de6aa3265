/*
 * Passes scanned rows through the reader's filter into a JSON writer and hands the text on
 * whenever a piece is full.
 */
#include "server/http/subtree_stream.h"

#include "server/auth/access_rules.h"
#include "server/storage/tree_json_stream.h"

namespace quarzel::server {

void SubtreeStream::Produce(const std::function<bool(std::string)>& send) {
  TreeJsonStream writer(path.Text());
  std::string piece;
  bool going = true;
  store.Scan(path, batchRows, [&](const std::vector<TreeRow>& rows) {
    for (const TreeRow& row : rows) {
      if (!AccessRules::CanReadRow(reader, row.path))
        continue;
      writer.Add(row, piece);
      if (piece.size() >= pieceBytes) {
        std::string full;
        full.swap(piece);
        // The size is checked only after a whole row, so the extra quarter leaves room for the
        // last row's overshoot.
        piece.reserve(pieceBytes + pieceBytes / 4);
        going = send(std::move(full));
        if (!going)
          return false;
      }
    }
    return true;
  });
  if (!going)
    return;
  // Reached only when no send has failed; with no readable row at all, this is the single piece
  // sent.
  writer.Finish(piece);
  send(std::move(piece));
}

}  // namespace quarzel::server
