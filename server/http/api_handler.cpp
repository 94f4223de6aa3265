/*
 * Turns HTTP requests into answers for the database tree, stored pictures, accounts, push messages
 * and service status. Answer sends GETs of /db to DatabaseRead, which may return a stream, and the
 * rest to Route, which dispatches by path. Helpers refuse by throwing ApiError; Answer, Quick and
 * HeaderRefusal turn that into a JSON error. Admit and IdentifyUpgrade work from the headers
 * alone. Quick tries a read on an I/O loop and leaves to Answer what it cannot finish there.
 */
#include "server/http/api_handler.h"

#include <functional>
#include <nlohmann/json.hpp>

#include "server/auth/access_rules.h"
#include "server/core/api_error.h"
#include "server/core/json_text.h"
#include "server/core/logger.h"
#include "server/http/privacy_page.h"
#include "server/http/subtree_stream.h"
#include "server/storage/json_body.h"
#include "server/storage/store_error.h"
#include "server/storage/tree_json_stream.h"

namespace quarzel::server {
namespace {

namespace http = boost::beast::http;

HttpResponse JsonText(unsigned version, bool keepAlive, http::status status, std::string text) {
  HttpResponse res{status, version};
  res.set(http::field::content_type, "application/json");
  res.set(http::field::cache_control, "no-store");
  res.body() = std::move(text);
  res.keep_alive(keepAlive);
  // Sets Content-Length from the body, so it has to come after the body is filled in.
  res.prepare_payload();
  return res;
}

HttpResponse Json(unsigned version, bool keepAlive, http::status status,
                  const nlohmann::json& body) {
  return JsonText(version, keepAlive, status, DumpJson(body));
}

HttpResponse Json(const HttpRequest& request, http::status status, const nlohmann::json& body) {
  return Json(request.version(), request.keep_alive(), status, body);
}

HttpResponse ErrorJson(unsigned version, bool keepAlive, int status, const std::string& code,
                       const std::string& message) {
  HttpResponse res = Json(version, keepAlive, static_cast<http::status>(status),
                          {{"error", {{"code", code}, {"message", message}}}});
  // HTTP wants a 401 to name the scheme the client should authenticate with.
  if (status == 401)
    res.set(http::field::www_authenticate, "Bearer");
  return res;
}

HttpResponse ErrorJson(const HttpRequest& request, int status, const std::string& code,
                       const std::string& message) {
  return ErrorJson(request.version(), request.keep_alive(), status, code, message);
}

// The picture types the game stores. Anything else could be a page or a script that a
// browser would run on this server's origin, so it is never stored.
constexpr const char* pictureTypes[] = {"image/jpeg", "image/png"};

// Cuts the parameters, trims blanks before the ';' and lowers ASCII letters, so "Image/PNG ; x=1"
// gives "image/png". The result is one of the known types in its plain form, or nullopt; nothing
// else of what was declared gets through.
std::optional<std::string> PictureType(std::string_view declared) {
  std::string type(declared.substr(0, declared.find(';')));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
    type.pop_back();
  for (char& c : type) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* known : pictureTypes) {
    if (type == known)
      return type;
  }
  return std::nullopt;
}

// The type to store for an upload, or a 415 thrown. It takes just the headers, so Admit can call
// it before there is a body and Files again when storing.
std::string UploadType(const HttpRequestHeader& header) {
  const auto declared = header[http::field::content_type];
  const std::optional<std::string> type =
      PictureType(std::string_view(declared.data(), declared.size()));
  if (!type) {
    throw ApiError(415, "UnsupportedType",
                   "a stored picture is sent as Content-Type image/jpeg or image/png");
  }
  return *type;
}

// The digit's value, or -1 for any other character; PercentDecode tells failure by the sign.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie within the text. When the first is missing or wrong, hi is -1 and the
    // second is not looked at. "%2F" gives 2 * 16 + 15 = 47, the '/'.
    const int hi = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(text[i + 2]) : -1;
    if (lo < 0)
      throw ApiError(400, "InvalidPath", "bad percent-escape in the path");
    out += static_cast<char>(hi * 16 + lo);
    // Passes the two digits; the loop's own ++i accounts for the '%'.
    i += 2;
  }
  return out;
}

// "/a/b" (raw, after the route prefix) → a validated path. Each segment is decoded on its
// own so an escaped '/' cannot smuggle in another level.
TreePath ParsePath(const std::string& rest) {
  // "/db" arrives here as "" and "/db/" as "/"; both name the root.
  if (rest.empty() || rest == "/")
    return TreePath();
  if (rest.front() != '/')
    throw ApiError(404, "NotFound", "no such endpoint");
  std::string joined;
  std::size_t start = 1;
  std::size_t count = 0;
  while (true) {
    const std::size_t slash = rest.find('/', start);
    // An empty segment, from a doubled or a trailing slash, is not skipped: it goes to IsValidKey
    // like any other, so "/a//b" is not quietly read as "/a/b".
    const std::string segment = PercentDecode(
        rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    std::string error;
    if (!TreePath::IsValidKey(segment, error))
      throw ApiError(400, "InvalidPath", error);
    // Counted inside the loop, so a path with a great many segments is given up at the first one
    // too deep instead of being decoded to its end.
    if (++count > TreePath::maxDepth) {
      throw ApiError(400, "InvalidPath",
                     "path deeper than " + std::to_string(TreePath::maxDepth) + " levels");
    }
    joined += (joined.empty() ? "" : "/") + segment;
    if (slash == std::string::npos)
      break;
    start = slash + 1;
  }
  std::string error;
  std::optional<TreePath> path = TreePath::Parse(joined, error);
  if (!path)
    throw ApiError(400, "InvalidPath", error);
  return *path;
}

// An admin passes even when SignedIn() is false, so code after this call must not take a uid for
// granted.
void RequireSignedIn(const Caller& caller) {
  if (!caller.SignedIn() && !caller.admin) {
    throw ApiError(401, "NotSignedIn", "this request needs \"Authorization: Bearer <token>\"");
  }
}

// An empty body gets a message of its own instead of a parse error. `maxDepth` is the route's
// choice: 4 for sign-in and push requests, maxJsonDepth for database values.
nlohmann::json ParseBody(const HttpRequest& request, std::size_t maxDepth) {
  if (request.body().empty())
    throw ApiError(400, "InvalidJson", "the body is empty");
  return JsonBody::Parse(request.body(), maxDepth);
}

std::string StringField(const nlohmann::json& body, const char* key) {
  // Tested in this order because operator[] on a const json value needs an object that already has
  // the key; reading a missing one is undefined behaviour.
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) {
    throw ApiError(400, "MissingField", std::string("\"") + key + "\" must be a string");
  }
  return body[key];
}

}  // namespace

ApiHandler::ApiHandler(Store& store, AuthService& auth, PushHub& push, Metrics& metrics)
    : store(store), auth(auth), push(push), metrics(metrics) {}

std::size_t ApiHandler::BodyLimit(const std::string& target) const {
  if (target.rfind("/files/", 0) == 0)
    return maxFileBytes;
  if (target.rfind("/db", 0) == 0)
    return maxJsonBody;
  return maxSmallBody;
}

// Sign-up and sign-in are the requests that hash a password. The query is cut off first, so
// "/auth/signin?x=1" is recognised too.
bool ApiHandler::SlowLane(const std::string& target) const {
  const std::string path = target.substr(0, target.find('?'));
  return path == "/auth/signup" || path == "/auth/signin";
}

namespace {

// Runs a check made from the headers alone (no body was read): the refusal it threw, if any.
std::optional<HttpResponse> HeaderRefusal(unsigned version, const std::function<void()>& check) {
  try {
    check();
    return std::nullopt;
  } catch (const ApiError& e) {
    // Keep-alive is off because the body was not read: on a connection kept open, its bytes would
    // be taken for the next request.
    return ErrorJson(version, false, e.Status(), e.Code(), e.what());
  } catch (const StoreError& e) {
    Logger::Log("error", "store_failed", {{"error", e.what()}});
    return ErrorJson(version, false, 503, "StoreUnavailable",
                     "the database is unavailable; try again");
  }
}

}  // namespace

// Judges a request by its headers, so that a refused upload need not be received. nullopt lets it
// go on; Database and Files check access again when they carry the request out, so neither depends
// on this having run.
std::optional<HttpResponse> ApiHandler::Admit(const HttpRequestHeader& header, const std::string&) {
  const std::string target(header.target());
  const std::string path = target.substr(0, target.find('?'));
  const bool files = path.rfind("/files/", 0) == 0;
  if (!files && path != "/db" && path.rfind("/db/", 0) != 0)
    return std::nullopt;  // every other route takes small bodies only
  return HeaderRefusal(header.version(), [&] {
    const Caller caller = auth.Identify(std::string(header[http::field::authorization]));
    RequireSignedIn(caller);
    // The slash after the prefix stays, since ParsePath expects it: "/files/a" leaves "/a" and
    // "/db/users" leaves "/users".
    const TreePath tree = ParsePath(path.substr(files ? 6 : 3));
    if (files) {
      if (header.method() != http::verb::put)
        throw ApiError(405, "MethodNotAllowed", "only PUT sends a body here");
      if (tree.IsRoot())
        throw ApiError(400, "InvalidPath", "name the object to store");
      if (!AccessRules::CanWriteFile(caller, tree))
        throw ApiError(403, "PermissionDenied", "no write access to this object");
      // Called for the 415 it may throw; the type itself is worked out again when the object is
      // stored.
      UploadType(header);
    } else if (header.method() == http::verb::put && !AccessRules::CanWrite(caller, tree)) {
      // Only a PUT is judged here. The paths a PATCH writes are keys in its body, which Database
      // checks one by one, and a DELETE is checked there as well.
      throw ApiError(403, "PermissionDenied", "no write access to this path");
    }
  });
}

// Gives the identity behind an upgrade request, or the refusal to answer it with. It does not call
// RequireSignedIn: a caller who is not signed in is passed on, and what that allows is for the
// receiver of the identity to settle.
std::variant<HttpResponse, RequestHandler::UpgradeIdentity> ApiHandler::IdentifyUpgrade(
    const HttpRequestHeader& header, const std::string&) {
  UpgradeIdentity who;
  std::optional<HttpResponse> refusal = HeaderRefusal(header.version(), [&] {
    const Caller caller = auth.Identify(std::string(header[http::field::authorization]));
    who = {caller.uid, caller.tokenHash};
  });
  if (refusal)
    return std::move(*refusal);
  return who;
}

// Maps a target to one of eight labels, whatever is requested, so the set of labels stays bounded:
// "/db/users/42" gives "db" and "/x" gives "other". `prefix + 1` leaves out the slash.
std::string ApiHandler::RouteLabel(const std::string& target) const {
  for (const char* prefix :
       {"/db", "/files", "/auth", "/push", "/health", "/metrics", "/privacy-policy"}) {
    if (target.rfind(prefix, 0) == 0)
      return prefix + 1;
  }
  return "other";
}

HandlerAnswer ApiHandler::Answer(const HttpRequest& request, const std::string& remoteAddress) {
  const std::string target(request.target());
  const std::string path = target.substr(0, target.find('?'));
  try {
    // Taken out before Route because Route returns a plain HttpResponse, which cannot carry a
    // stream. A GET of /db therefore never reaches the switch in Database.
    if (request.method() == http::verb::get && (path == "/db" || path.rfind("/db/", 0) == 0)) {
      const Caller caller = auth.Identify(std::string(request[http::field::authorization]));
      RequireSignedIn(caller);
      return DatabaseRead(request, caller, ParsePath(path.substr(3)));
    }
    return {Route(request, path, remoteAddress), nullptr};
  } catch (const ApiError& e) {
    return {ErrorJson(request, e.Status(), e.Code(), e.what()), nullptr};
  } catch (const StoreError& e) {
    Logger::Log("error", "store_failed", {{"error", e.what()}});
    return {ErrorJson(request, 503, "StoreUnavailable", "the database is unavailable; try again"),
            nullptr};
  } catch (const std::exception& e) {
    // Last, because ApiError derives from std::exception too and would otherwise end up as a 500.
    // The client gets a fixed text while the real reason goes to the log.
    Logger::Log("error", "request_failed", {{"error", e.what()}});
    return {ErrorJson(request, 500, "InternalError", "the server failed to answer"), nullptr};
  }
}

// Answer for a caller that wants the whole response at once: a streamed read is collected in
// memory first. Since nothing has been sent by then, a failure halfway can still become a clean
// 503.
HttpResponse ApiHandler::Handle(const HttpRequest& request, const std::string& remoteAddress) {
  HandlerAnswer answer = Answer(request, remoteAddress);
  if (!answer.stream)
    return std::move(answer.response);
  std::string body;
  try {
    answer.stream->Produce([&body](const std::string& piece) {
      body += piece;
      return true;
    });
  } catch (const std::exception& e) {
    Logger::Log("error", "store_failed", {{"error", e.what()}});
    return ErrorJson(request, 503, "StoreUnavailable", "the database is unavailable; try again");
  }
  // ReadAnswer marked this head as chunked. With the body complete it goes out under a
  // Content-Length instead, which prepare_payload takes from the body, so the order of these three
  // lines matters.
  answer.response.chunked(false);
  answer.response.body() = std::move(body);
  answer.response.prepare_payload();
  // A member of a local variable is not moved implicitly on return; without std::move the whole
  // body would be copied.
  return std::move(answer.response);
}

namespace {

// Carries a loop's QuickReader behind the LoopPart interface. Quick casts the part it is given
// back to this type without a check, so ForLoop must not hand out any other kind.
struct QuickReads : RequestHandler::LoopPart {
  explicit QuickReads(std::unique_ptr<QuickReader> reader) : reader(std::move(reader)) {}
  std::unique_ptr<QuickReader> reader;
};

}  // namespace

std::unique_ptr<RequestHandler::LoopPart> ApiHandler::ForLoop(boost::asio::io_context& loop) {
  std::unique_ptr<QuickReader> reader = store.MakeQuickReader(loop);
  // No reader means no part, and Quick then declines each request of this loop, which leaves its
  // reads to Answer.
  if (!reader)
    return nullptr;
  return std::make_unique<QuickReads>(std::move(reader));
}

// False means the request was not taken and `done` has not been called. True means `done` gets the
// outcome, either before this returns (a refusal) or from the reader's callback; nullopt passed to
// it hands the request back for Answer. `request` is captured by reference, so it must stay alive
// until then.
bool ApiHandler::Quick(const HttpRequest& request, LoopPart* part, QuickDone done) {
  if (!part || request.method() != http::verb::get)
    return false;
  const std::string target(request.target());
  const std::string path = target.substr(0, target.find('?'));
  if (path != "/db" && path.rfind("/db/", 0) != 0)
    return false;
  std::optional<TreePath> tree;
  std::optional<Caller> caller;
  try {
    // Looks only at sessions held in memory, as a database lookup would block the loop. When it
    // cannot tell who is calling, the request is left to Answer, whose Identify can do the full
    // check.
    caller = auth.IdentifyFromCache(std::string(request[http::field::authorization]));
    if (!caller)
      return false;
    RequireSignedIn(*caller);
    tree = ParsePath(path.substr(3));
    if (!AccessRules::CanRead(*caller, *tree))
      throw ApiError(403, "PermissionDenied", "no read access to this path");
  } catch (const ApiError& e) {
    done(HandlerAnswer{ErrorJson(request, e.Status(), e.Code(), e.what()), nullptr});
    return true;
  } catch (const std::exception&) {
    return false;  // Answer meets it again on a worker, and reports it
  }
  // The callback below captures `read` by value, which copies the path, and copies the caller as
  // well: both optionals end with this call, while the result may come later.
  const TreePath& read = *tree;
  static_cast<QuickReads*>(part)->reader->Read(
      read, maxInlineRows,
      [this, &request, reader = *caller, read,
       done = std::move(done)](const QuickReader::Result& result) {
        // The reader could not serve this read; nullopt sends it on to Answer.
        if (!result.served) {
          done(std::nullopt);
          return;
        }
        // Stays empty if ReadAnswer throws, which `done` then reports as not answered.
        std::optional<HandlerAnswer> answer;
        try {
          answer = ReadAnswer(request, reader, read, result.rows);
        } catch (const std::exception&) {
          // Answer meets it again on a worker, and reports it
        }
        // Outside the try block, so an exception thrown by `done` itself is not swallowed here and
        // taken for a failed read.
        done(std::move(answer));
      });
  return true;
}

// Decides on access to the path as a whole; ReadAnswer then decides row by row. Both steps are
// needed, since a caller may be allowed to read a node and yet not everything below it. Quick
// makes the same check before it reads.
HandlerAnswer ApiHandler::DatabaseRead(const HttpRequest& request, const Caller& caller,
                                       const TreePath& path) {
  if (!AccessRules::CanRead(caller, path))
    throw ApiError(403, "PermissionDenied", "no read access to this path");
  return ReadAnswer(request, caller, path, store.ReadRowsUpTo(path, maxInlineRows));
}

// A read of a few rows (a player's node) is built and sent whole, as always; one of more
// rows than fit one answer goes out as a stream from a snapshot of its own.
HandlerAnswer ApiHandler::ReadAnswer(const HttpRequest& request, const Caller& caller,
                                     const TreePath& path,
                                     const std::optional<std::vector<TreeRow>>& rows) {
  // An empty vector is a complete result and is answered here; nullopt alone means that there were
  // too many rows to send in one piece.
  if (rows) {
    // Written from the rows' own text, as a streamed read is: parsing every value only to
    // print it again cost more than reading it. A row left out is as if it were not
    // stored: a leaf read of one answers null.
    std::string text;
    TreeJsonStream writer(path.Text());
    for (const TreeRow& row : *rows) {
      // Rows the caller may not read are dropped without an error, so the answer does not show
      // that something was left out.
      if (AccessRules::CanReadRow(caller, row.path))
        writer.Add(row, text);
    }
    writer.Finish(text);
    return {JsonText(request.version(), request.keep_alive(), http::status::ok, std::move(text)),
            nullptr};
  }
  // Just the head: the length is unknown until the stream has run, so the body is chunked and
  // prepare_payload is not called.
  HttpResponse head{http::status::ok, request.version()};
  head.set(http::field::content_type, "application/json");
  head.set(http::field::cache_control, "no-store");
  head.keep_alive(request.keep_alive());
  head.chunked(true);
  return {std::move(head), std::make_unique<SubtreeStream>(store, path, caller)};
}

// Dispatches on the path with its query already removed. Exact names are compared whole and the
// groups by prefix including the slash, so "/dbx" matches nothing and ends in the 404. Answer
// turns whatever is thrown here into a response.
HttpResponse ApiHandler::Route(const HttpRequest& request, const std::string& path,
                               const std::string& remoteAddress) {
  if (path == "/health")
    return Health(request);
  if (path == "/privacy-policy") {
    if (request.method() != http::verb::get)
      throw ApiError(405, "MethodNotAllowed", "use GET");
    HttpResponse res{http::status::ok, request.version()};
    res.set(http::field::content_type, "text/html; charset=utf-8");
    res.body() = std::string(PrivacyPolicyPage());
    res.keep_alive(request.keep_alive());
    res.prepare_payload();
    return res;
  }
  if (path == "/metrics") {
    if (request.method() != http::verb::get)
      throw ApiError(405, "MethodNotAllowed", "use GET");
    HttpResponse res{http::status::ok, request.version()};
    res.set(http::field::content_type, "text/plain; version=0.0.4");
    res.body() = metrics.Render();
    res.keep_alive(request.keep_alive());
    res.prepare_payload();
    return res;
  }
  if (path == "/db" || path.rfind("/db/", 0) == 0)
    return Database(request, path.substr(3));
  if (path.rfind("/files/", 0) == 0)
    return Files(request, path.substr(6));
  // Cutting six characters removes "/auth/" whole, so "/auth/me" becomes "me". The same cut on
  // "/files/a" leaves "/a", because ParsePath wants the leading slash.
  if (path.rfind("/auth/", 0) == 0)
    return Auth(request, path.substr(6), remoteAddress);
  if (path == "/push/send")
    return PushSend(request);
  throw ApiError(404, "NotFound", "no such endpoint");
}

HttpResponse ApiHandler::Health(const HttpRequest& request) {
  try {
    store.Ping();
  } catch (const StoreError&) {
    // Answered here instead of letting the exception reach Answer, so that a probe finds the same
    // two fields whether the store is up or down, and a failed ping is not logged as a failed
    // request.
    return Json(request, http::status::service_unavailable,
                {{"status", "unavailable"}, {"store", store.BackendName()}});
  }
  return Json(request, http::status::ok, {{"status", "ok"}, {"store", store.BackendName()}});
}

HttpResponse ApiHandler::Database(const HttpRequest& request, const std::string& rest) {
  const Caller caller = auth.Identify(std::string(request[http::field::authorization]));
  RequireSignedIn(caller);
  const TreePath path = ParsePath(rest);
  switch (request.method()) {
    case http::verb::put: {
      // Access comes before the body is parsed, so a caller without it learns nothing about the
      // body and costs no parsing.
      if (!AccessRules::CanWrite(caller, path)) {
        throw ApiError(403, "PermissionDenied", "no write access to this path");
      }
      const nlohmann::json value = ParseBody(request, maxJsonDepth);
      store.Replace(path, value);
      return Json(request, http::status::ok, value);
    }
    case http::verb::patch: {
      const nlohmann::json children = ParseBody(request, maxJsonDepth);
      if (!children.is_object()) {
        throw ApiError(400, "InvalidValue", "an update needs a JSON object of children");
      }
      // Each key is checked before anything is written, so one bad or forbidden key refuses the
      // update as a whole. A key may itself be a path: "a/b" in an update of /x is checked as
      // /x/a/b.
      for (const auto& [key, value] : children.items()) {
        std::string error;
        const std::optional<TreePath> relative = TreePath::Parse(key, error);
        if (!relative || relative->IsRoot()) {
          // Without a parsed path `error` holds the reason; a key that parses to the root has
          // none, so it gets its own text.
          throw ApiError(400, "InvalidKey", relative ? "empty key in update" : error);
        }
        if (!AccessRules::CanWrite(caller, path.Append(*relative))) {
          // The key comes from the client and can be very long, so at most 128 bytes of it are
          // repeated in the message.
          throw ApiError(403, "PermissionDenied",
                         "no write access to \"" + CutUtf8(key, 128) + "\"");
        }
      }
      store.Update(path, children);
      return Json(request, http::status::ok, children);
    }
    case http::verb::delete_: {
      if (!AccessRules::CanWrite(caller, path)) {
        throw ApiError(403, "PermissionDenied", "no write access to this path");
      }
      store.Remove(path);
      return Json(request, http::status::ok, nullptr);
    }
    default:
      throw ApiError(405, "MethodNotAllowed", "use GET, PUT, PATCH or DELETE");
  }
}

HttpResponse ApiHandler::Files(const HttpRequest& request, const std::string& rest) {
  const Caller caller = auth.Identify(std::string(request[http::field::authorization]));
  RequireSignedIn(caller);
  const TreePath path = ParsePath(rest);
  // The root stands for no object, so it is refused before the method is looked at.
  if (path.IsRoot())
    throw ApiError(400, "InvalidPath", "name the object to store");
  if (request.method() == http::verb::get) {
    if (!AccessRules::CanReadFile(caller, path)) {
      throw ApiError(403, "PermissionDenied", "no read access to this object");
    }
    const std::optional<StoredFile> file = store.GetFile(path.Text());
    if (!file)
      throw ApiError(404, "NotFound", "no object at this path");
    HttpResponse res{http::status::ok, request.version()};
    // Files stored before only pictures were kept go out as a download, never as a page.
    const std::optional<std::string> type = PictureType(file->contentType);
    res.set(http::field::content_type, type.value_or("application/octet-stream"));
    if (!type)
      res.set(http::field::content_disposition, "attachment");
    // Tells browsers to keep to the declared type instead of guessing one from the bytes, which
    // could turn a stored file into a page.
    res.set("X-Content-Type-Options", "nosniff");
    res.set(http::field::cache_control, "no-store");
    res.body() = file->bytes;
    res.keep_alive(request.keep_alive());
    res.prepare_payload();
    return res;
  }
  if (request.method() == http::verb::put) {
    if (!AccessRules::CanWriteFile(caller, path)) {
      throw ApiError(403, "PermissionDenied", "no write access to this object");
    }
    // What is stored is the plain type from the known list, not the header as it was sent.
    const std::string contentType = UploadType(request);
    store.PutFile(path.Text(), StoredFile{contentType, request.body()});
    return Json(
        request, http::status::ok,
        {{"path", path.Text()}, {"size", request.body().size()}, {"contentType", contentType}});
  }
  throw ApiError(405, "MethodNotAllowed", "use GET or PUT");
}

HttpResponse ApiHandler::Auth(const HttpRequest& request, const std::string& action,
                              const std::string& remoteAddress) {
  // Shared by sign-up and sign-in, so a client reads both answers the same way; only the status
  // differs, 201 for a new account and 200 otherwise.
  const auto grantJson = [](const SessionGrant& grant) {
    return nlohmann::json{{"uid", grant.uid},
                          {"email", grant.email},
                          {"token", grant.token},
                          {"expiresAt", grant.expiresAt}};
  };
  if (action == "signup" || action == "signin") {
    if (request.method() != http::verb::post)
      throw ApiError(405, "MethodNotAllowed", "use POST");
    const nlohmann::json body = ParseBody(request, 4);
    const std::string email = StringField(body, "email");
    const std::string password = StringField(body, "password");
    // The address goes along because attempts are limited per address as well as per e-mail.
    const SessionGrant grant = action == "signup" ? auth.SignUp(email, password, remoteAddress)
                                                  : auth.SignIn(email, password, remoteAddress);
    return Json(request, action == "signup" ? http::status::created : http::status::ok,
                grantJson(grant));
  }
  if (action == "signout") {
    if (request.method() != http::verb::post)
      throw ApiError(405, "MethodNotAllowed", "use POST");
    const Caller caller = auth.Identify(std::string(request[http::field::authorization]));
    auth.SignOut(caller);
    return Json(request, http::status::ok, {{"signedOut", true}});
  }
  if (action == "me") {
    if (request.method() != http::verb::get)
      throw ApiError(405, "MethodNotAllowed", "use GET");
    const Caller caller = auth.Identify(std::string(request[http::field::authorization]));
    RequireSignedIn(caller);
    // An admin is reported with a null uid. Both branches are wrapped in json because the
    // conditional operator needs a single type.
    return Json(request, http::status::ok,
                {{"uid", caller.admin ? nlohmann::json(nullptr) : nlohmann::json(caller.uid)},
                 {"admin", caller.admin}});
  }
  throw ApiError(404, "NotFound", "no such endpoint");
}

HttpResponse ApiHandler::PushSend(const HttpRequest& request) {
  if (request.method() != http::verb::post)
    throw ApiError(405, "MethodNotAllowed", "use POST");
  const Caller caller = auth.Identify(std::string(request[http::field::authorization]));
  if (!caller.admin) {
    // 403 for a signed-in player, whose identity is known but not enough, and 401 for a caller who
    // gave none; ErrorJson adds the authentication header to the latter.
    throw ApiError(caller.SignedIn() ? 403 : 401, "AdminOnly",
                   "sending push messages needs the admin credential");
  }
  const nlohmann::json body = ParseBody(request, 4);
  const auto [id, delivered] = push.SendToTopic(body);
  return Json(request, http::status::ok, {{"messageId", id}, {"delivered", delivered}});
}

}  // namespace quarzel::server
