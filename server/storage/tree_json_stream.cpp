/*
 * Turns path-ordered rows into JSON text one row at a time. Add compares the keys of each row's
 * path with the chain of objects still open, closes those the row has left, opens those it enters
 * and writes its leaf. Finish closes what remains, so it belongs after the last Add. Rows must
 * come sorted: an object once closed cannot be reopened without writing its key twice.
 */
#include "server/storage/tree_json_stream.h"

#include "server/core/json_text.h"

namespace quarzel::server {
namespace {

std::vector<std::string> Split(const std::string& relative) {
  std::vector<std::string> keys;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative.find('/', start);
    keys.push_back(relative.substr(start, slash == std::string::npos ? slash : slash - start));
    if (slash == std::string::npos)
      return keys;
    start = slash + 1;
  }
}

void Key(const std::string& key, std::string& out) {
  out += DumpJson(key);
  out += ':';
}

}  // namespace

void TreeJsonStream::Add(const TreeRow& row, std::string& out) {
  if (done)
    return;
  if (row.path == base) {
    if (!started) {
      out += row.value;  // a leaf at the base hides nothing else
      started = true;
      done = true;
    }
    return;
  }
  // Rows below a leaf cannot be stored together with it; if an old database holds some,
  // the leaf that came first stands.
  if (!lastLeaf.empty() && row.path.size() > lastLeaf.size() &&
      row.path.compare(0, lastLeaf.size(), lastLeaf) == 0 && row.path[lastLeaf.size()] == '/') {
    return;
  }
  if (!started) {
    out += '{';
    started = true;
    // hasChild stays one entry longer than open, because the outermost object has no key; back()
    // is therefore valid even when open is empty.
    hasChild.assign(1, false);
  }
  const std::vector<std::string> keys =
      Split(base.empty() ? row.path : row.path.substr(base.size() + 1));
  // The last key names the leaf and is never matched with an open object. With a and b open, a/c/d
  // gives common 1: b is closed, then c is opened for d.
  std::size_t common = 0;
  while (common < open.size() && common + 1 < keys.size() && open[common] == keys[common])
    ++common;
  while (open.size() > common) {
    out += '}';
    open.pop_back();
    hasChild.pop_back();
  }
  for (std::size_t i = common; i + 1 < keys.size(); ++i) {
    if (hasChild.back())
      out += ',';
    hasChild.back() = true;
    Key(keys[i], out);
    out += '{';
    open.push_back(keys[i]);
    hasChild.push_back(false);
  }
  if (hasChild.back())
    out += ',';
  hasChild.back() = true;
  Key(keys.back(), out);
  out += row.value;
  lastLeaf = row.path;
}

void TreeJsonStream::Finish(std::string& out) {
  if (!started) {
    out += "null";
    return;
  }
  if (done)
    return;
  for (std::size_t i = 0; i < open.size(); ++i)
    out += '}';
  out += '}';
  open.clear();
  done = true;
}

}  // namespace quarzel::server
