// Chat end to end: two whole apps, each signed in as its own player, against a real
// quarzel-server child process. The second app runs in a forked child process (every
// manager is a single instance of its process) and is driven over a pipe.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/assets_path.h"
#include "app/chat/chat_link.h"
#include "app/preference_manager.h"
#include "backend/chat/chat_manager.h"
#include "backend/chat/chat_system.h"
#include "backend/cloud/backend_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/text.h"
#include "platform/sdl/sdl_window.h"
#include "tests/app_cloud/cloud_shell_app.h"

namespace quarzel::test {
namespace {

using nlohmann::json;

constexpr const char* kPanel = "Canvas/MainScreen/ChatPanel";
constexpr const char* kList = "Canvas/MainScreen/ChatPanel/Window/MessagesList/Content/Messages";
constexpr const char* kIndicator = "Canvas/MainScreen/ChatButton/Notification";

json ListedMessages() {
  json list = json::array();
  for (const Messages& m : ChatManager::listofMessages)
    list.push_back({m.sender, m.messsage, m.publicMessage});
  return list;
}

class ChatApps : public CloudShellApp {
 protected:
  ChatApps() { realWallet = true; }

  void SetUp() override {
    std::filesystem::create_directories(folder.Path() / "server");
    std::filesystem::create_directories(folder.Path() / "settings");
    std::filesystem::create_directories(folder.Path() / "peer-settings");
    StartServer();
    ASSERT_NE(port, 0) << "quarzel-server did not start";
    deploymentFile = (folder.Path() / "deployment.json").string();
    WriteDeploymentFile();
    // The peer is forked before this process starts any thread of its own.
    StartPeer();
    StartApp();
  }

  void TearDown() override {
    if (peerPid > 0) {
      Tell("quit");
      int status = 0;
      bool ended = false;
      for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(peerPid, &status, WNOHANG) == peerPid;
        if (!ended)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!ended) {
        kill(peerPid, SIGKILL);
        waitpid(peerPid, &status, 0);
      }
      close(toPeer);
      close(fromPeer);
    }
    CloudShellApp::TearDown();
  }

  void AppStarted() override { chat.Build(*engine, deploymentFile, cloud); }

  // On the menu, connected, signed in as `name` (the menu shown again so it knows) and
  // with the chat connected; false when a step never happens.
  bool Enter(const std::string& name) {
    if (!Until([this] { return Showing(GameScreens::MainScreen); }, 10) ||
        !Until([this] { return Game().connectedToRoomServer; }, 10) ||
        !Until([] { return BackendManager::Instance()->Initialized(); }, 10))
      return false;
    if (RegisterPlayer(name, name + "@example.com", "correct horse").empty())
      return false;
    Ui().ActivateSpecificScreen(GameScreens::MainScreen);
    return Until([] { return ChatManager::Instance()->ServiceConnected(); }, 20);
  }

  void SignInBoth() {
    Tell("enter bob");
    ASSERT_TRUE(Enter("ann")) << "this app never got to chat";
    ASSERT_EQ(Answer(), "ok") << "the peer never got to chat";
  }

  bool OpenChat() { return Press("Canvas/MainScreen/ChatButton") && Active(kPanel); }

  void Send(const std::string& text, const char* button) {
    ASSERT_TRUE(TypeInto(std::string(kPanel) + "/Window/ChatField", text));
    ASSERT_TRUE(Press(std::string(kPanel) + "/Window/" + button));
  }

  // Until this app has listed `count` messages.
  bool Listed(std::size_t count) {
    return Until([count] { return ChatManager::listofMessages.size() >= count; }, 15);
  }

  // The rows under the panel's list, as sender and message texts.
  json Rows() {
    json rows = json::array();
    GameObject* list = engine->Find(kList);
    if (list == nullptr)
      return rows;
    for (std::size_t i = 0; i < list->ChildCount(); ++i) {
      GameObject* row = list->Child(i);
      rows.push_back({row->Find("Sender")->GetComponent<Text>()->text,
                      row->Find("Message")->GetComponent<Text>()->text});
    }
    return rows;
  }

  static bool ScreensWanted() {
    const char* dir = std::getenv("QUARZEL_SCREENS_DIR");
    return dir != nullptr && *dir != '\0';
  }

  // Renders this app in `mode` into $QUARZEL_SCREENS_DIR/`file`.
  void Shot(const std::string& mode, const std::string& file) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0);
    PreferenceManager::Mode(mode);
    Game().ModeChange.Raise();
    Wait(0.5);
    DrawList list;
    engine->BuildDrawList(list);
    std::string error;
    const std::string path =
        (std::filesystem::path(std::getenv("QUARZEL_SCREENS_DIR")) / file).string();
    EXPECT_TRUE(SaveDrawListPng(list, path, AssetPath("fonts/DejaVuSans.ttf"),
                                AssetPath("fonts/DejaVuSans-Bold.ttf"), error))
        << error;
    TTF_Quit();
    SDL_Quit();
  }

  // --- the peer app, in a child process ---

  void StartPeer() {
    int commands[2];
    int answers[2];
    ASSERT_EQ(pipe(commands), 0);
    ASSERT_EQ(pipe(answers), 0);
    const pid_t parent = getpid();
    peerPid = fork();
    ASSERT_GE(peerPid, 0);
    if (peerPid == 0) {
      // Ends with this test process, however that ends, so no orphan keeps ctest waiting.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
        _exit(1);
      close(commands[1]);
      close(answers[0]);
      RunPeer(commands[0], answers[1]);
      _exit(0);  // never the parent's tear-down: the server is the parent's
    }
    close(commands[0]);
    close(answers[1]);
    toPeer = commands[1];
    fromPeer = answers[0];
  }

  void Tell(const std::string& line) {
    const std::string text = line + "\n";
    if (write(toPeer, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      ADD_FAILURE() << "the peer is gone";
  }

  // Sends a command and runs this app's frames until the peer answers.
  std::string Ask(const std::string& line, double seconds = 40) {
    Tell(line);
    return Answer(seconds);
  }

  std::string Answer(double seconds = 40) {
    std::string answer;
    const bool answered = Until(
        [&] {
          pollfd p{fromPeer, POLLIN, 0};
          while (poll(&p, 1, 0) > 0) {
            char c = 0;
            if (read(fromPeer, &c, 1) != 1)
              return true;
            if (c == '\n')
              return true;
            answer += c;
          }
          return false;
        },
        seconds);
    return answered ? answer : "<no answer>";
  }

  // The child: its own settings folder, its own app, the same server.
  void RunPeer(int in, int out) {
    settingsFolderName = "peer-settings";
    StartApp();
    std::string pending;
    auto reply = [out](const std::string& text) {
      const std::string line = text + "\n";
      (void)!write(out, line.data(), line.size());
    };
    while (true) {
      pollfd p{in, POLLIN, 0};
      if (poll(&p, 1, 5) > 0) {
        char c = 0;
        if (read(in, &c, 1) != 1)
          break;
        if (c != '\n') {
          pending += c;
          continue;
        }
        const std::string line = pending;
        pending.clear();
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest[0] == ' ')
          rest.erase(0, 1);
        if (verb == "quit")
          break;
        reply(PeerCommand(verb, rest));
        continue;
      }
      engine->Frame(0.01);
    }
    StopApp();
  }

  std::string PeerCommand(const std::string& verb, const std::string& rest) {
    if (verb == "enter")
      return Enter(rest) ? "ok" : "failed";
    if (verb == "ready")
      return Until([] { return ChatManager::Instance()->ServiceConnected(); }, 30) ? "ok" : "no";
    if (verb == "open")
      return OpenChat() ? "ok" : "no";
    if (verb == "target")
      return TypeInto(std::string(kPanel) + "/Window/RecieverName", rest) ? "ok" : "no";
    if (verb == "public" || verb == "private") {
      if (!TypeInto(std::string(kPanel) + "/Window/ChatField", rest))
        return "no field";
      return harness->Click(std::string(kPanel) + "/Window/" +
                            (verb == "public" ? "PublicSendButton" : "PrivateSendButton"))
                 ? "ok"
                 : "no button";
    }
    if (verb == "until") {
      const std::size_t count = std::stoul(rest);
      Until([count] { return ChatManager::listofMessages.size() >= count; }, 15);
      return ListedMessages().dump();
    }
    if (verb == "list")
      return ListedMessages().dump();
    if (verb == "indicator")
      return json{{"shown", Active(kIndicator)}, {"flag", ChatManager::checkPrivateMessageRecieve}}
          .dump();
    if (verb == "wait") {
      Wait(std::stod(rest));
      return "ok";
    }
    return "unknown " + verb;
  }

  ChatLink chat;
  pid_t peerPid = -1;
  int toPeer = -1;
  int fromPeer = -1;
};

TEST_F(ChatApps, PublicMessagesGoBothWaysAndComeBackToTheirSender) {
  SignInBoth();
  ASSERT_TRUE(OpenChat());
  Send("hello from ann", "PublicSendButton");
  EXPECT_EQ(TextAt(std::string(kPanel) + "/Window/ChatField"), "") << "the input is cleared";
  // Own public messages are listed only once the service returns them.
  ASSERT_TRUE(Listed(1));
  EXPECT_EQ(ListedMessages(), (json{{"ann", "hello from ann", "Public"}}));
  EXPECT_EQ(json::parse(Ask("until 1")), (json{{"ann", "hello from ann", "Public"}}));

  ASSERT_EQ(Ask("open"), "ok");
  ASSERT_EQ(Ask("public hi ann, bob here"), "ok");
  ASSERT_TRUE(Listed(2));
  EXPECT_EQ(ListedMessages()[1], (json{"bob", "hi ann, bob here", "Public"}));
  EXPECT_EQ(json::parse(Ask("until 2"))[1], (json{"bob", "hi ann, bob here", "Public"}));
  // The open panel shows both, newest at the bottom.
  Wait(0.2);
  EXPECT_EQ(Rows(), json::array({json::array({"ann", "hello from ann"}),
                                 json::array({"bob", "hi ann, bob here"})}));
  EXPECT_EQ(json::parse(Ask("indicator"))["shown"], false) << "public messages raise nothing";
}

TEST_F(ChatApps, APrivateMessageRaisesTheAddresseesIndicatorOnly) {
  SignInBoth();
  ASSERT_TRUE(OpenChat());
  ASSERT_TRUE(TypeInto(std::string(kPanel) + "/Window/RecieverName", "bob"));
  // With a target set the public send does nothing and the text stays.
  Send("not for everyone", "PublicSendButton");
  EXPECT_EQ(TextAt(std::string(kPanel) + "/Window/ChatField"), "not for everyone");
  ASSERT_TRUE(Press(std::string(kPanel) + "/Window/PrivateSendButton"));
  ASSERT_TRUE(Listed(1));
  EXPECT_EQ(ListedMessages(), (json{{"ann", "not for everyone", "Private"}}))
      << "the sender's own copy is listed";
  EXPECT_EQ(json::parse(Ask("until 1")), (json{{"ann", "not for everyone", "Private"}}));
  EXPECT_EQ(json::parse(Ask("indicator")), (json{{"shown", true}, {"flag", true}}));
  EXPECT_FALSE(Active(kIndicator)) << "one's own private message raises nothing";
  EXPECT_FALSE(ChatManager::checkPrivateMessageRecieve);

  // Clearing the target makes the public send work again.
  ASSERT_TRUE(Press(std::string(kPanel) + "/Window/ClearTargetButton"));
  EXPECT_EQ(TextAt(std::string(kPanel) + "/Window/RecieverName"), "");
  Send("now for everyone", "PublicSendButton");
  ASSERT_TRUE(Listed(2));
  EXPECT_EQ(ListedMessages()[1], (json{"ann", "now for everyone", "Public"}));

  // Bob opens the panel: the flag clears and his indicator goes off; he answers privately
  // by pressing ann's name on her row.
  ASSERT_EQ(Ask("open"), "ok");
  EXPECT_EQ(json::parse(Ask("indicator")), (json{{"shown", false}, {"flag", false}}));
  ASSERT_EQ(Ask("target ann"), "ok");
  ASSERT_EQ(Ask("private got it"), "ok");
  ASSERT_TRUE(Listed(3));
  EXPECT_EQ(ListedMessages()[2], (json{"bob", "got it", "Private"}));
  Wait(0.2);
  EXPECT_EQ(Rows().size(), 3U);

  // docs/screens: the panel with public and private rows, in both themes.
  if (ScreensWanted()) {
    ASSERT_TRUE(TypeInto(std::string(kPanel) + "/Window/RecieverName", "bob"));
    ASSERT_TRUE(TypeInto(std::string(kPanel) + "/Window/ChatField", "see you at the table"));
    Shot("Light", "light-27-chat-panel.png");
    Shot("Dark", "dark-27-chat-panel.png");
  }
}

TEST_F(ChatApps, TenMessagesShowAsTenRowsInArrivalOrderAndRowsAreKept) {
  SignInBoth();
  ASSERT_EQ(Ask("open"), "ok");
  for (int i = 1; i <= 10; ++i) {
    ASSERT_EQ(Ask("public message " + std::to_string(i)), "ok");
    Ask("wait 0.3");  // within the service's rate
  }
  ASSERT_TRUE(Listed(10));
  ASSERT_TRUE(OpenChat());
  const json rows = Rows();
  ASSERT_EQ(rows.size(), 10U);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(rows[static_cast<std::size_t>(i)], (json{"bob", "message " + std::to_string(i + 1)}));
  // A new message adds one row; the rows already shown are the same objects.
  GameObject* list = engine->Find(kList);
  ASSERT_NE(list, nullptr);
  std::vector<GameObject*> before;
  for (std::size_t i = 0; i < list->ChildCount(); ++i)
    before.push_back(list->Child(i));
  ASSERT_EQ(Ask("public message 11"), "ok");
  ASSERT_TRUE(Listed(11));
  Wait(0.2);
  ASSERT_EQ(list->ChildCount(), 11U);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(list->Child(i), before[i]) << "row " << i << " was rebuilt";
  EXPECT_EQ(Rows()[10], (json{"bob", "message 11"}));
  // The newest row is the lowest one.
  EXPECT_LT(list->Child(10)->transform.localPosition.y, list->Child(9)->transform.localPosition.y);
}

TEST_F(ChatApps, AServerRestartReconnectsBoth) {
  SignInBoth();
  StopServer();
  ASSERT_TRUE(Until([] { return !ChatManager::Instance()->ServiceConnected(); }, 10));
  StartServer();
  ASSERT_TRUE(server->Started());
  ASSERT_TRUE(Until([] { return ChatManager::Instance()->ServiceConnected(); }, 40))
      << "this app's chat did not come back";
  ASSERT_EQ(Ask("ready"), "ok") << "the peer's chat did not come back";
  ASSERT_TRUE(OpenChat());
  Send("still here", "PublicSendButton");
  EXPECT_EQ(json::parse(Ask("until 1")), (json{{"ann", "still here", "Public"}}));
}

}  // namespace
}  // namespace quarzel::test
