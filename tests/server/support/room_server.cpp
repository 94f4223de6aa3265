/*
 * Runs a RoomService behind a real HttpServer, and gives tests a peer that reads the service's
 * messages strictly in order. The server side overrides part of the passed config, then builds the
 * service and the HTTP server on it and adds the /rooms route before starting. A peer consumes the
 * greeting, and with `lobby` the join reply and the list, in its constructor. After that each read
 * takes one message, so a test has to account for whatever arrives before the one it wants.
 */
#include "tests/server/support/room_server.h"

#include <gtest/gtest.h>

namespace quarzel::server::testing {

using nlohmann::json;

class RoomServer::NoHttp : public RequestHandler {
 public:
  HttpResponse Handle(const HttpRequest& request, const std::string&) override {
    HttpResponse response{boost::beast::http::status::not_found, request.version()};
    response.prepare_payload();
    return response;
  }
  std::size_t BodyLimit(const std::string&) const override { return 0; }
  std::string RouteLabel(const std::string&) const override { return "none"; }
};

RoomServer::RoomServer(RoomLimits limits, RoomService::Now now, ServerConfig configIn)
    : config(std::move(configIn)), noHttp(std::make_unique<NoHttp>()) {
  config.port = 0;
  config.regions = {"eu", "us"};
  config.logRequests = false;
  config.shutdownGraceSeconds = 1;
  rooms = std::make_unique<RoomService>(config.regions, metrics, limits, std::move(now));
  http = std::make_unique<HttpServer>(config, *noHttp, metrics);
  http->AddWebSocketService("/rooms", *rooms);
  http->Start();
}

RoomServer::~RoomServer() {
  // The HTTP server goes first, since it works with the config, metrics, handler and room service
  // held here.
  http->Stop();
  http.reset();
}

RoomPeer::RoomPeer(std::uint16_t port, const std::string& region, bool lobby,
                   const std::string& from)
    : ws(port, "/rooms?region=" + region, from) {
  Next("connected");
  if (lobby) {
    ws.Send({{"op", "joinLobby"}});
    Next("joinedLobby");
    InitialList();
  }
}

json RoomPeer::Next(const std::string& op, std::chrono::milliseconds timeout) {
  const std::optional<json> message = ws.Receive(timeout);
  if (!message) {
    ADD_FAILURE() << "expected \"" << op << "\", got nothing";
    return json::object();
  }
  EXPECT_EQ((*message)["op"], op) << message->dump();
  return *message;
}

json RoomPeer::Refused(const std::string& code) {
  json error = Next("error");
  EXPECT_EQ(error["code"], code) << error.dump();
  return error;
}

void RoomPeer::ExpectQuiet(std::chrono::milliseconds wait) {
  // TryReceive, not Receive: a quiet wait must leave the connection open for the test's next step.
  const std::optional<json> message = ws.TryReceive(wait);
  EXPECT_FALSE(message) << "unexpected " << message->dump();
}

json RoomPeer::InitialList() {
  json rooms = json::array();
  while (true) {
    const json batch = Next("roomList");
    EXPECT_EQ(batch.value("initial", false), true) << batch.dump();
    for (const json& entry : batch.value("rooms", json::array()))
      rooms.push_back(entry);
    // On a timeout Next returns {}, which has no `more`, so the loop ends.
    if (!batch.value("more", false))
      return rooms;
  }
}

}  // namespace quarzel::server::testing
