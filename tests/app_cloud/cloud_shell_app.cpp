/*
 * Runs one app headless against a real server child process, so that tests can drive its screens
 * and look into the server's data. Start-up goes from server to port to deployment file to app,
 * and tear-down goes the other way. Two clocks run through the helpers: Until and Wait pass real
 * time, which network answers need, while Run and RunUntil fast-forward game time through the
 * harness. Button presses mix both. The admin requests bypass the app and talk to the server
 * directly over HTTP, and the player helpers go through the running app's BackendManager.
 */
#include "tests/app_cloud/cloud_shell_app.h"

#include <signal.h>

// GCC 12 at -O2 with sanitizers reports a false maybe-uninitialized inside Beast's
// response parser (a boost::optional it always sets before reading).
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/first_scene.h"
#include "app/preference_manager.h"
#include "app/wallet/wallet_link.h"
#include "backend/cloud/backend_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"
#include "platform/services/cloud/auth_service.h"
#include "tests/app_shell/control_ready.h"
#include "tests/app_shell/headless_start.h"

namespace quarzel::test {

// The order matters: the port is known only once the server has started, the deployment file
// carries that port, and the app is built from that file. An override that needs its own steps has
// to keep this sequence.
void CloudShellApp::SetUp() {
  std::filesystem::create_directories(folder.Path() / "server");
  std::filesystem::create_directories(folder.Path() / settingsFolderName);
  StartServer();
  ASSERT_NE(port, 0) << "quarzel-server did not start";
  deploymentFile = (folder.Path() / "deployment.json").string();
  WriteDeploymentFile();
  StartApp();
}

void CloudShellApp::WriteDeploymentFile() {
  std::ofstream out(deploymentFile, std::ios::trunc);
  out << R"({"cloud": {"serverUrl": "http://127.0.0.1:)" << port << R"("})";
  // paymentSettings is pasted in unquoted as the value of "payment", so it must be a complete JSON
  // value by itself. When it is empty the key is left out altogether.
  if (!paymentSettings.empty())
    out << R"(, "payment": )" << paymentSettings;
  out << "}";
}

// The app goes first, so its cloud services end while the server object still exists.
void CloudShellApp::TearDown() {
  StopApp();
  server.reset();
}

// The current port is passed in, so a start after StopServer asks for the port that the deployment
// file already names, and a running app can reconnect. Call StopServer before starting again: the
// new process object is constructed before the assignment destroys the old one. If the start
// fails, port keeps its earlier value.
void CloudShellApp::StartServer() {
  server = std::make_unique<testing::ServerProcess>(port, (folder.Path() / "server").string(),
                                                    kAdminCredential);
  if (server->Started())
    port = server->Port();
}

void CloudShellApp::StopServer() {
  if (server)
    server->Stop(SIGTERM);
}

// The service pointers are filled in before StartFirstScene receives them. The parts added
// afterwards need the engine which that call creates.
void CloudShellApp::StartApp() {
  services().wallet = &wallet;
  services().cloudStats = &cloudStats;
  services().room = &roomLink;
  services().offlineMatch = realMatch ? static_cast<OfflineMatchPort*>(realMatch.get()) : &match;
  services().share = &share;
  StartFirstScene(folder.Path() / settingsFolderName, services(), audio, store, engine, harness);
  cloud = AddBackendManager(*engine, deploymentFile, folder.Path() / settingsFolderName);
  if (realWallet)
    AddCoinPurchase(*engine, services(), deploymentFile);
  roomLink.Build(*engine, deploymentFile);
  if (realMatch)
    realMatch->Build(*engine);
  // The hook comes last, so an override can already use engine, cloud and the deployment file.
  AppStarted();
}

void CloudShellApp::StopApp() {
  harness.reset();
  // The engine's BackendManager must hold the last reference to the cloud services: they
  // end their threads when it goes, before the engine whose queue those threads post to.
  cloud.reset();
  engine.reset();
  if (realMatch)
    realMatch = std::make_unique<OfflineMatchLink>(services());
  // PreferenceManager lets go of the store before the store is destroyed, so it is not left with a
  // dangling pointer.
  PreferenceManager::UseStore(nullptr);
  store.reset();
}

bool CloudShellApp::Until(const std::function<bool()>& done, double seconds) {
  return RealTimeFramesUntil(done, seconds, [this](double dt) { engine->Frame(dt); });
}

// The condition is never met, so frames run for the whole time and the false result is ignored.
void CloudShellApp::Wait(double seconds) {
  Until([] { return false; }, seconds);
}

// The condition is tested before the time limit, so it gets one last look after the final slice.
// With seconds = 0.3, three slices run and done is asked up to four times; if it already holds at
// the start, no frame runs.
bool CloudShellApp::RunUntil(const std::function<bool()>& done, double seconds) {
  // Checked every tenth of a game second; each slice is one or more fast-forwarded frames.
  constexpr double kSlice = 0.1;
  for (double passed = 0; !done(); passed += kSlice) {
    if (passed >= seconds)
      return false;
    harness->Run(kSlice);
  }
  return true;
}

void CloudShellApp::Run(double seconds) {
  harness->Run(seconds);
}

// Adds one step after the click so the app can react before the caller looks; PressOnly leaves
// that frame to the caller.
bool CloudShellApp::Press(const std::string& path) {
  if (!PressOnly(path))
    return false;
  harness->Step();
  return true;
}

bool CloudShellApp::PressOnly(const std::string& path) {
  // An enter animation is game time and is fast-forwarded to its end; a control not yet
  // shown may wait on a network answer, so that wait keeps real time. At least one frame
  // runs first: a panel shown by the last press starts its enter animation in the next.
  constexpr double kFrame = 1.0 / 60.0;
  harness->Run(kFrame);
  // Counts game time spent on the animation. It needs its own bound because fast-forwarded frames
  // hardly move the real clock that the ten-second limit reads.
  double animated = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ReadyToPress(*engine, path) && std::chrono::steady_clock::now() < until) {
    // Waits in short real-time slices, so readiness is judged again soon after the control
    // appears.
    if (!Active(path)) {
      Until([&] { return Active(path); }, 0.02);
    } else if (Animating(*engine, path) && animated < kMaxAnimationWait) {
      harness->Run(kFrame);
      animated += kFrame;
    } else {
      break;  // shown, but off screen or still moving past the bound: the click tells
    }
  }
  return harness->Click(path);
}

// Replaces the field's whole text directly, without a click or key events and without waiting for
// the field to be ready. The step afterwards runs a frame with the new text in place.
bool CloudShellApp::TypeInto(const std::string& path, const std::string& text) {
  GameObject* o = engine->Find(path);
  if (o == nullptr)
    return false;
  auto* input = o->GetComponent<TextInput>();
  if (input == nullptr)
    return false;
  input->SetText(text);
  harness->Step();
  return true;
}

bool CloudShellApp::Active(const std::string& path) const {
  GameObject* o = engine->Find(path);
  return o != nullptr && o->ActiveInHierarchy();
}

std::string CloudShellApp::TextAt(const std::string& path) const {
  return test::TextAt(*engine, path);
}

// A failed ASSERT leaves only this method, so a caller that must not go on has to check for a
// fatal failure itself.
void CloudShellApp::ToMainMenuConnected() {
  // The connection is network work, so it comes first on the clock; the splash then
  // passes on game time.
  ASSERT_TRUE(Until([this] { return Game().connectedToRoomServer; }, 10))
      << "never connected to the room service";
  ASSERT_TRUE(RunUntil([this] { return Showing(GameScreens::MainScreen); }, 10));
}

// Blocks until the answer is in, and no app frames run meanwhile. A failed connect, write or read
// gives an empty answer instead of a status from the server.
CloudShellApp::AdminAnswer CloudShellApp::AdminRequest(const std::string& method,
                                                       const std::string& target,
                                                       const std::string& body,
                                                       const std::string& contentType) {
  namespace beast = boost::beast;
  namespace http = beast::http;
  boost::asio::io_context io;
  boost::asio::ip::tcp::resolver resolver(io);
  beast::tcp_stream stream(io);
  beast::error_code ec;
  stream.connect(resolver.resolve("127.0.0.1", std::to_string(port)), ec);
  if (ec)
    return {};
  http::request<http::string_body> request{http::string_to_verb(method), target, 11};
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::authorization, std::string("Bearer ") + kAdminCredential);
  if (!body.empty()) {
    request.set(http::field::content_type, contentType);
    request.body() = body;
  }
  // Must follow the body assignment, since it sets the content length from the body as it is now.
  request.prepare_payload();
  http::write(stream, request, ec);
  if (ec)
    return {};
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response, ec);
  if (ec)
    return {};
  return {static_cast<int>(response.result_int()), response.body()};
}

int CloudShellApp::AdminPut(const std::string& path, const std::string& json) {
  return AdminRequest("PUT", "/db/" + path, json, "application/json").status;
}

std::optional<nlohmann::json> CloudShellApp::AdminGet(const std::string& path) {
  const AdminAnswer answer = AdminRequest("GET", "/db/" + path, "", "");
  if (answer.status != 200)
    return std::nullopt;
  // With exceptions off, a malformed body gives a discarded JSON value, so the optional can be
  // filled and still hold no usable document.
  return nlohmann::json::parse(answer.body, nullptr, false);
}

int CloudShellApp::AdminPutFile(const std::string& path, const std::string& bytes,
                                const std::string& contentType) {
  return AdminRequest("PUT", "/files/" + path, bytes, contentType).status;
}

std::string CloudShellApp::RegisterPlayer(const std::string& name, const std::string& email,
                                          const std::string& password) {
  User record;
  record.username = name;
  record.email = email;
  return RegisterPlayer(record, password);
}

// Registers the account first, then writes the user record, running frames until each callback has
// answered. An empty result means that a step failed or that there is no user id to report.
std::string CloudShellApp::RegisterPlayer(User record, const std::string& password) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr)
    return "";
  User account = record;
  account.password = password;
  std::optional<RegisterResult> registered;
  backend->RegisterUser(account, [&](RegisterResult r, const User&) { registered = r; });
  if (!Until([&] { return registered.has_value(); }) || *registered != RegisterResult::Successfull)
    return "";
  // The password goes only into the account copy used for registering; the record that is written
  // carries none, even if the caller filled it in.
  record.password.clear();
  std::optional<WriteUserResult> written;
  backend->WriteUser(record, [&](WriteUserResult r, const User&) { written = r; });
  if (!Until([&] { return written.has_value(); }) || *written != WriteUserResult::Successfull)
    return "";
  // The preferences change only after both steps succeeded, so a failed registration leaves the
  // earlier name and email.
  PreferenceManager::Username(record.username);
  PreferenceManager::Email(record.email);
  return backend->auth != nullptr ? backend->auth->CurrentUserId() : "";
}

std::optional<User> CloudShellApp::ReadUser(const std::string& uid) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr)
    return std::nullopt;
  std::optional<std::pair<User, ReadUserResult>> read;
  backend->GetUser(uid, [&](User u, ReadUserResult r) {
    // Keeps the first answer should the callback run more than once.
    if (!read)
      read.emplace(std::move(u), r);
  });
  if (!Until([&] { return read.has_value(); }) || read->second != ReadUserResult::Successfull)
    return std::nullopt;
  return read->first;
}

}  // namespace quarzel::test
