#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/assets_path.h"
#include "app/preference_manager.h"
#include "app/screens/leaderboard_element.h"
#include "app/screens/leaderboard_screen_handler.h"
#include "app/ui/shell_art.h"
#include "backend/cloud/avatar_codec.h"
#include "backend/cloud/backend_manager.h"
#include "engine/presentation/dynamic_image.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/game_object.h"
#include "platform/engine/text.h"
#include "platform/sdl/sdl_window.h"
#include "tests/app_cloud/cloud_shell_app.h"

namespace quarzel::test {
namespace {

constexpr const char* kScreen = "Canvas/LeaderboardScreen";
constexpr const char* kContent = "Canvas/LeaderboardScreen/Panel/PlayersList/Content";
constexpr const char* kOwn = "Canvas/LeaderboardScreen/MyInfo";
constexpr const char* kCard = "Canvas/LeaderboardScreen/ProfilePanel/Card";

struct Seeded {
  std::string uid;
  std::string name;
  int games;
  int wins;
  int earned;  // below 0: the key is left out
};

// One seeded player's stored form, as the game writes it.
nlohmann::json Record(const Seeded& p) {
  nlohmann::json r = {{"username", p.name},
                      {"totalGamesPlayed", p.games},
                      {"wins", p.wins},
                      {"email", p.uid + "@players.test"},
                      {"coins", 100}};
  if (p.earned >= 0)
    r["TotalEarnedCoins"] = p.earned;
  return r;
}

class Leaderboard : public CloudShellApp {
 protected:
  void SetUp() override {
    CloudShellApp::SetUp();
    ToMainMenuConnected();
  }

  BackendManager& Backend() { return *BackendManager::Instance(); }
  LeaderboardScreenHandler& Screen() {
    return *Ui().Handler<LeaderboardScreenHandler>(GameScreens::LeaderboardScreen);
  }

  // Replaces every player record with these.
  void SeedPlayers(const std::vector<Seeded>& players) {
    nlohmann::json users = nlohmann::json::object();
    for (const Seeded& p : players)
      users[p.uid] = Record(p);
    ASSERT_EQ(AdminPut("users", users.dump()), 200);
  }

  // A real account through the cloud client, its record written and its name stored, as
  // after a sign-in; the main menu is shown again so it knows.
  std::string SignIn(const std::string& name, int games, int wins) {
    std::string uid = RegisterPlayer(User{name, games, wins, name + "@signed-in.test", "", 0, 0},
                                     "secret-password-1");
    EXPECT_FALSE(uid.empty()) << "registration failed";
    Ui().ActivateSpecificScreen(GameScreens::MainScreen);
    return uid;
  }

  // From the main menu, as a player would; true once the load has answered.
  bool OpenLeaderboard() {
    if (!Press("Canvas/MainScreen/LeaderboardButton"))
      return false;
    return Until([this] { return !Active(std::string(kScreen) + "/Panel/LoadingImage"); });
  }

  std::vector<GameObject*> Rows() {
    std::vector<GameObject*> rows;
    if (GameObject* content = engine->Find(kContent)) {
      for (const auto& child : content->Children())
        if (!child->IsDestroyPending())
          rows.push_back(child.get());
    }
    return rows;
  }
  float ContentHeight() { return engine->Find(kContent)->transform.size.y; }
  static std::string Field(GameObject* row, const char* child) {
    return row->Find(child)->GetComponent<Text>()->text;
  }
  std::string RowText(int rank, const char* child) {
    return TextAt(std::string(kContent) + "/Row" + std::to_string(rank) + "/" + child);
  }

  // Writes a picture for a seeded player straight into the file store.
  int PutPicture(const std::string& uid, const Picture& picture) {
    const auto jpeg = EncodeAvatarJpeg(picture);
    return jpeg ? AdminPutFile("avatarPicture/" + uid, *jpeg, "image/jpeg") : 0;
  }
};

// A round face in a colour of its own, so every seeded player looks different.
Picture Face(int i) {
  const int size = 120;
  const Color colors[] = {{231, 76, 60, 255},  {52, 152, 219, 255}, {46, 204, 113, 255},
                          {155, 89, 182, 255}, {241, 196, 15, 255}, {230, 126, 34, 255},
                          {26, 188, 156, 255}, {236, 64, 122, 255}};
  const Color c = colors[i % 8];
  const auto pale = [](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) * 3 / 4); };
  Picture p(size, size + (i % 3) * 30, Color{pale(c.r), pale(c.g), pale(c.b), 255});
  const float cx = size / 2.0F;
  for (int y = 0; y < p.Height(); ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = static_cast<float>(x) - cx;
      const float head = static_cast<float>(y) - static_cast<float>(p.Height()) * 0.38F;
      const float body = static_cast<float>(y) - static_cast<float>(p.Height()) * 1.05F;
      if (dx * dx + head * head < 26.0F * 26.0F || dx * dx + body * body < 52.0F * 52.0F)
        p.SetPixel(x, y, c);
    }
  }
  return p;
}

// 51 players with the signed-in one last: the list holds the first 50 and the own row
// carries rank 51; equal percentages keep the order the back end delivered them in.
TEST_F(Leaderboard, FiftyOnePlayersListFiftyAndPinTheFiftyFirst) {
  std::vector<Seeded> players;
  for (int i = 0; i < 50; ++i) {
    char uid[16];
    std::snprintf(uid, sizeof uid, "p%02d", i);
    // Few distinct percentages, so most players tie with others.
    players.push_back({uid, "Player " + std::to_string(i), 10, 1 + (i * 7) % 4, i});
  }
  SeedPlayers(players);
  const std::string own = SignIn("Latecomer", 0, 0);
  ASSERT_TRUE(OpenLeaderboard());

  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 50U);
  EXPECT_FLOAT_EQ(ContentHeight(), 4500);
  ASSERT_TRUE(Active(kOwn));
  EXPECT_EQ(TextAt(std::string(kOwn) + "/Rank"), "51");
  EXPECT_EQ(TextAt(std::string(kOwn) + "/Name"), "Latecomer");
  EXPECT_EQ(TextAt(std::string(kOwn) + "/WinPercentage"), "0 %");
  int lastPercent = 101;
  int lastIndex = -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(Field(rows[i], "Rank"), std::to_string(i + 1));
    const std::string name = Field(rows[i], "Name");
    EXPECT_NE(name, "Latecomer");
    const int index = std::stoi(name.substr(7));
    const int percent = std::stoi(Field(rows[i], "WinPercentage"));
    EXPECT_EQ(percent, (1 + (index * 7) % 4) * 10);
    EXPECT_EQ(Field(rows[i], "Coins"), std::to_string(index));
    EXPECT_LE(percent, lastPercent);
    if (percent == lastPercent) {
      EXPECT_GT(index, lastIndex) << "ties keep the delivered (key) order";
    }
    lastPercent = percent;
    lastIndex = index;
    EXPECT_LT(rows[i]->transform.localPosition.y,
              i == 0 ? 2250.0F : rows[i - 1]->transform.localPosition.y);
  }
}

// Percentages round halves to the even neighbour and show with " %"; ties, zero games
// and the own row inside the list.
TEST_F(Leaderboard, PercentagesRanksAndTies) {
  // Delivered in key order: Zed's 2/4 comes before Amy's 1/2.
  SeedPlayers({{"k1", "Zed", 4, 2, 7},
               {"k2", "Amy", 2, 1, -1},
               {"k3", "Carl", 8, 1, 0},
               {"k4", "Dora", 8, 3, 12},
               {"k5", "Eve", 0, 0, 0},
               {"k6", "Finn", 5, 0, 3},
               {"k7", "Grace", 5, 5, 900}});
  SignIn("Me", 4, 3);
  ASSERT_TRUE(OpenLeaderboard());
  struct Expected {
    const char* name;
    const char* percent;
    const char* coins;
  };
  const Expected expected[] = {
      {"Grace", "100 %", "900"}, {"Me", "75 %", "0"},   {"Zed", "50 %", "7"}, {"Amy", "50 %", "0"},
      {"Dora", "38 %", "12"},    {"Carl", "12 %", "0"}, {"Eve", "0 %", "0"},  {"Finn", "0 %", "3"},
  };
  ASSERT_EQ(Rows().size(), std::size(expected));
  EXPECT_FLOAT_EQ(ContentHeight(), 90.0F * std::size(expected));
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(RowText(i + 1, "Rank"), std::to_string(i + 1));
    EXPECT_EQ(RowText(i + 1, "Name"), expected[i].name);
    EXPECT_EQ(RowText(i + 1, "WinPercentage"), expected[i].percent);
    EXPECT_EQ(RowText(i + 1, "Coins"), expected[i].coins);
  }
  ASSERT_TRUE(Active(kOwn)) << "the own row shows also when the player is listed";
  EXPECT_EQ(TextAt(std::string(kOwn) + "/Rank"), "2");
  EXPECT_EQ(TextAt(std::string(kOwn) + "/WinPercentage"), "75 %");
}

// A users node that holds no player record: nothing listed, no height, no own row.
TEST_F(Leaderboard, NoPlayersListNothing) {
  SignIn("Alone", 2, 1);
  ASSERT_EQ(AdminPut("users", R"({"note": "not a player"})"), 200);
  ASSERT_TRUE(OpenLeaderboard());
  EXPECT_TRUE(Rows().empty());
  EXPECT_FLOAT_EQ(ContentHeight(), 0);
  EXPECT_FALSE(Active(kOwn));
  EXPECT_FALSE(Screen().Messages().IsShown());
}

// Without the room connection the screen says so and asks the cloud nothing: the list
// stays empty although the cloud would answer.
TEST_F(Leaderboard, NotConnectedSaysSoAndRequestsNothing) {
  SeedPlayers({{"k1", "Zed", 4, 2, 7}});
  SignIn("Me", 4, 3);
  Game().connectedToRoomServer = false;
  ASSERT_TRUE(Press("Canvas/MainScreen/LeaderboardButton"));
  EXPECT_TRUE(Screen().Messages().IsShown());
  EXPECT_EQ(Screen().Messages().CurrentText(), "Internet connection interrupted");
  EXPECT_FALSE(Active(std::string(kScreen) + "/Panel/LoadingImage"));
  Wait(2);
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(Active(kOwn));

  // The server really gone: the same.
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  StopServer();
  ASSERT_TRUE(Until([this] { return !services().room->IsConnected(); }, 10));
  Ui().ActivateSpecificScreen(GameScreens::LeaderboardScreen);
  EXPECT_EQ(Screen().Messages().CurrentText(), "Internet connection interrupted");
  EXPECT_TRUE(Rows().empty());
}

// A users node the cloud cannot deliver: a few attempts, then the player is told.
TEST_F(Leaderboard, ALoadThatKeepsFailingEndsWithAMessage) {
  SignIn("Me", 4, 3);
  ASSERT_EQ(AdminPut("users", "null"), 200);
  ASSERT_TRUE(Press("Canvas/MainScreen/LeaderboardButton"));
  ASSERT_TRUE(Until([this] { return Screen().Messages().IsShown(); }, 30));
  EXPECT_EQ(Screen().Messages().CurrentText(), LeaderboardScreenHandler::kLoadFailed);
  EXPECT_FALSE(Active(std::string(kScreen) + "/Panel/LoadingImage"));
  EXPECT_TRUE(Rows().empty());
}

// Opening a listed player's profile fills the panel, with no e-mail line: the address is
// that player's own. A record that has gone meanwhile says "Error, try again" and the list
// stays.
TEST_F(Leaderboard, ProfileOfAListedPlayer) {
  SeedPlayers({{"k1", "zed Stone", 8, 5, 7}, {"k2", "Amy", 2, 1, -1}});
  ASSERT_EQ(PutPicture("k1", Face(1)), 200);
  SignIn("Me", 0, 0);
  ASSERT_TRUE(OpenLeaderboard());
  ASSERT_EQ(RowText(1, "Name"), "zed Stone");

  ASSERT_TRUE(PressOnly(std::string(kContent) + "/Row1"));
  EXPECT_TRUE(Showing(GameScreens::LoadingScreen));
  ASSERT_TRUE(Until([this] { return Active(kCard); }));
  EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
  EXPECT_EQ(TextAt(std::string(kCard) + "/Username"), "ZED STONE");
  EXPECT_FALSE(Active(std::string(kCard) + "/Email"));
  EXPECT_EQ(TextAt(std::string(kCard) + "/Email"), "");
  EXPECT_EQ(TextAt(std::string(kCard) + "/Figures/GamesPlayed/Value"), "8");
  EXPECT_EQ(TextAt(std::string(kCard) + "/Figures/Wins/Value"), "5");
  EXPECT_EQ(TextAt(std::string(kCard) + "/Figures/Losses/Value"), "3");
  EXPECT_EQ(TextAt(std::string(kCard) + "/Figures/WinPercentage/Value"), "62%");
  const auto picture = [this](const std::string& path) {
    return engine->Find(path)->GetComponent<DynamicImage>()->GetImage();
  };
  const std::string small = std::string(kCard) + "/AvatarButton/Avatar";
  const std::string frame = "Canvas/LeaderboardScreen/ProfilePanel/AvatarPicturePanel/Frame";
  const std::string big = frame + "/Picture/Avatar";
  ASSERT_TRUE(Until([&] { return picture(small) != ui::DefaultAvatar(); }));
  EXPECT_EQ(picture(small)->Width(), Face(1).Width());
  EXPECT_EQ(picture(big), picture(small));
  ASSERT_TRUE(Until([&] {
    return picture(std::string(kContent) + "/Row1/Picture") != ui::DefaultAvatar();
  })) << "the row shows its player's picture";

  // The enlarged picture opens and closes on its triggers.
  ASSERT_TRUE(Press(std::string(kCard) + "/AvatarButton"));
  Run(0.5);
  EXPECT_TRUE(Active(frame));
  EXPECT_FLOAT_EQ(engine->Find(frame)->transform.localScale.x, 1);
  ASSERT_TRUE(Press(frame + "/CloseAvatarPanelButton"));
  Run(0.5);
  EXPECT_FALSE(Active(frame));
  ASSERT_TRUE(Press(std::string(kCard) + "/CloseButton"));
  EXPECT_FALSE(Active("Canvas/LeaderboardScreen/ProfilePanel"));

  // Amy has no picture: her profile opens with the default one.
  ASSERT_TRUE(Press(std::string(kContent) + "/Row2"));
  ASSERT_TRUE(Until([this] { return Active(kCard); }));
  EXPECT_EQ(TextAt(std::string(kCard) + "/Username"), "AMY");
  EXPECT_EQ(TextAt(std::string(kCard) + "/Figures/WinPercentage/Value"), "50%");
  Wait(1);
  EXPECT_EQ(picture(small), ui::DefaultAvatar());
  ASSERT_TRUE(Press(std::string(kCard) + "/CloseButton"));

  // Amy's row asked a bounded number of times and settled on the default picture.
  const auto attempts = [this] {
    return engine->Find(std::string(kContent) + "/Row2")
        ->GetComponent<LeaderboardElement>()
        ->PictureAttempts();
  };
  ASSERT_TRUE(Until([&] { return attempts() == LeaderboardElement::kMaxPictureAttempts; }, 40));
  Wait(3);
  EXPECT_EQ(attempts(), LeaderboardElement::kMaxPictureAttempts);
  EXPECT_EQ(picture(std::string(kContent) + "/Row2/Picture"), ui::DefaultAvatar());

  ASSERT_EQ(AdminPut("users/k2", "null"), 200);
  ASSERT_TRUE(Press(std::string(kContent) + "/Row2"));
  ASSERT_TRUE(Until([this] { return Screen().Messages().IsShown(); }));
  EXPECT_EQ(Screen().Messages().CurrentText(), "Error, try again");
  EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
  EXPECT_FALSE(Active("Canvas/LeaderboardScreen/ProfilePanel"));
  EXPECT_EQ(Rows().size(), 3U) << "the list stays usable";
}

// The signed-in player's own profile, from the pinned row or from the list, still shows
// their address; another player's opened after it does not.
TEST_F(Leaderboard, OnlyTheOwnProfileShowsAnAddress) {
  SeedPlayers({{"k1", "Zed", 8, 5, 7}});
  SignIn("Me", 4, 1);
  ASSERT_TRUE(OpenLeaderboard());
  ASSERT_EQ(RowText(2, "Name"), "Me");
  const std::string email = std::string(kCard) + "/Email";
  for (const std::string& own : {std::string(kOwn), std::string(kContent) + "/Row2"}) {
    SCOPED_TRACE(own);
    ASSERT_TRUE(Press(own));
    ASSERT_TRUE(Until([this] { return Active(kCard); }));
    EXPECT_EQ(TextAt(std::string(kCard) + "/Username"), "ME");
    EXPECT_TRUE(Active(email));
    EXPECT_EQ(TextAt(email), "Me@signed-in.test");
    ASSERT_TRUE(Press(std::string(kCard) + "/CloseButton"));

    ASSERT_TRUE(Press(std::string(kContent) + "/Row1"));
    ASSERT_TRUE(Until(
        [this] { return Active(kCard) && TextAt(std::string(kCard) + "/Username") == "ZED"; }));
    EXPECT_FALSE(Active(email));
    EXPECT_EQ(TextAt(std::string(kCard) + "/Figures/Wins/Value"), "5");
    ASSERT_TRUE(Press(std::string(kCard) + "/CloseButton"));
  }
}

// A name is another player's free text: a huge one is cut for display, code point by
// code point, in the row and in the profile.
TEST_F(Leaderboard, AnOverlongNameIsCutForDisplay) {
  std::string huge;
  for (int i = 0; i < 20000; ++i)
    huge += "\xc3\xa9";  // é
  SeedPlayers({{"k1", huge, 4, 2, 7}, {"k2", "Amy", 2, 1, 0}});
  SignIn("Me", 0, 0);
  ASSERT_TRUE(OpenLeaderboard());
  std::string shown;
  for (std::size_t i = 0; i < LeaderboardElement::kMaxShownNameLength; ++i)
    shown += "\xc3\xa9";
  EXPECT_EQ(RowText(1, "Name"), shown + "\u2026");
  EXPECT_EQ(RowText(2, "Name"), "Amy");
  ASSERT_TRUE(Press(std::string(kContent) + "/Row1"));
  ASSERT_TRUE(Until([this] { return Active(kCard); }));
  EXPECT_EQ(TextAt(std::string(kCard) + "/Username"), shown + "\u2026");
}

// Every activation builds the list afresh from the cloud: no rows of an earlier load
// remain, and a player who left the ranking is gone.
TEST_F(Leaderboard, RowsAreRebuiltOnEveryActivation) {
  SeedPlayers({{"k1", "Zed", 4, 2, 7}, {"k2", "Amy", 2, 1, -1}, {"k3", "Carl", 8, 1, 0}});
  const std::string own = SignIn("Me", 1, 1);
  ASSERT_TRUE(OpenLeaderboard());
  ASSERT_EQ(Rows().size(), 4U);
  ASSERT_TRUE(Press("Canvas/LeaderboardScreen/BackButton"));
  ASSERT_TRUE(Showing(GameScreens::MainScreen));
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(OpenLeaderboard());
    EXPECT_EQ(Rows().size(), 4U) << "pass " << pass;
    Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  }
  ASSERT_EQ(AdminPut("users/k1", "null"), 200);
  ASSERT_TRUE(OpenLeaderboard());
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 3U);
  for (GameObject* row : rows)
    EXPECT_NE(Field(row, "Name"), "Zed");
  EXPECT_FLOAT_EQ(ContentHeight(), 270);
}

// docs/screens/leaderboard.png: a dozen players with pictures and the signed-in player;
// leaderboard-profile.png: one of them opened.
// Skipped unless QUARZEL_SCREENS_DIR is set (docs/screens/make_leaderboard_screen.sh).
class LeaderboardScreenshot : public Leaderboard {
 protected:
  void SetUp() override {
    dir = std::getenv("QUARZEL_SCREENS_DIR");
    if (dir == nullptr || *dir == '\0')
      GTEST_SKIP() << "set QUARZEL_SCREENS_DIR to render the screenshot";
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0);
    Leaderboard::SetUp();
  }
  void TearDown() override {
    if (dir == nullptr || *dir == '\0')
      return;
    Leaderboard::TearDown();
    TTF_Quit();
    SDL_Quit();
  }
  const char* dir = nullptr;
};

TEST_F(LeaderboardScreenshot, TwelvePlayersWithPictures) {
  const char* names[] = {"Marisol", "Tobias", "Ines",  "Kwame",  "Yuki",  "Oskar",
                         "Priya",   "Lena",   "Mateo", "Aiyana", "Ruben", "Sofia"};
  std::vector<Seeded> players;
  for (int i = 0; i < 12; ++i) {
    char uid[16];
    std::snprintf(uid, sizeof uid, "s%02d", i);
    const int games = 20 + i * 3;
    players.push_back({uid, names[i], games, (games * (12 - i)) / 14, 40 * (12 - i) + 15 * i});
  }
  SeedPlayers(players);
  for (int i = 0; i < 12; ++i)
    ASSERT_EQ(PutPicture(players[static_cast<std::size_t>(i)].uid, Face(i)), 200);
  SignIn("Noor", 30, 14);
  ASSERT_TRUE(OpenLeaderboard());
  Wait(3);
  const auto shot = [&](const std::string& name) {
    DrawList list;
    engine->BuildDrawList(list);
    std::string error;
    const std::string file = (std::filesystem::path(dir) / name).string();
    EXPECT_TRUE(SaveDrawListPng(list, file, AssetPath("fonts/DejaVuSans.ttf"),
                                AssetPath("fonts/DejaVuSans-Bold.ttf"), error))
        << file << ": " << error;
  };
  shot("leaderboard.png");
  ASSERT_TRUE(Press(std::string(kContent) + "/Row2"));
  ASSERT_TRUE(Until([this] { return Active(kCard); }));
  Wait(1);
  shot("leaderboard-profile.png");
}

}  // namespace
}  // namespace quarzel::test
