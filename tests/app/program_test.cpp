/*
 * Runs the built program as a child process and judges it from outside, by exit status, printed
 * text and the files it leaves. Each test has a scratch directory for its scripts and screenshots,
 * deleted afterwards. The cases cover a headless screenshot, scripts that pass, fail or are not
 * understood, and the help and no-display messages.
 */
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string output;
};

// stderr is folded into the captured text, so error messages can be checked too. status is -1 when
// the pipe cannot be opened or the command does not end by exiting, so neither is mistaken for
// success.
Result RunQuarzel(const std::string& arguments) {
  const std::string command = std::string(QUARZEL_BINARY) + " " + arguments + " 2>&1";
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return r;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr)
    r.output += buffer;
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

struct ProgramTest : ::testing::Test {
  // The process id keeps test programs running at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("quarzel-app-test-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the program under test opens the file.
    std::ofstream(p) << text;
    return p.string();
  }
};

TEST_F(ProgramTest, HeadlessScreenshotShowsTheDrawnScreen) {
  const std::string png = (dir / "s.png").string();
  const Result r = RunQuarzel("--headless --screenshot " + png);
  ASSERT_EQ(r.status, 0) << r.output;
  SDL_Surface* image = IMG_Load(png.c_str());
  ASSERT_NE(image, nullptr) << IMG_GetError();
  EXPECT_EQ(image->w, 720);
  EXPECT_EQ(image->h, 1280);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
  std::set<std::uint32_t> colours;
  const auto* pixels = static_cast<const std::uint32_t*>(rgba->pixels);
  // Takes about 9,500 of the 921,600 pixels. 97 shares no factor with the width of 720, so the
  // samples wander over the columns instead of staying in a few.
  for (int i = 0; i < rgba->w * rgba->h; i += 97)
    colours.insert(pixels[i]);
  EXPECT_GT(colours.size(), 50U) << "the screenshot is blank";
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(image);
}

TEST_F(ProgramTest, ScriptExpectationsPassAndFailWithPathAndFinding) {
  const std::string good = Write("good.txt",
                                 "# the splash screen\n"
                                 "wait 0.5\n"
                                 "expect Canvas/SplashScreen active\n"
                                 "expect Canvas/SplashScreen/Title text QUARZEL\n"
                                 "screenshot " +
                                     (dir / "shot.png").string() + "\n");
  Result r = RunQuarzel("--headless --script " + good);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(dir / "shot.png"));

  const std::string bad = Write("bad.txt", "expect Canvas/SplashScreen/Title text Dominoes\n");
  r = RunQuarzel("--headless --script " + bad);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Canvas/SplashScreen/Title"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("found \"QUARZEL\""), std::string::npos) << r.output;

  const std::string missing = Write("missing.txt", "press Canvas/NoSuchButton\n");
  r = RunQuarzel("--headless --script " + missing);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Canvas/NoSuchButton not found"), std::string::npos) << r.output;

  // Status 2 marks a script with a command the program does not know, as against 1 for a known
  // command that failed.
  const std::string unknown = Write("unknown.txt", "jump Canvas\n");
  r = RunQuarzel("--headless --script " + unknown);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("unknown command 'jump'"), std::string::npos) << r.output;
}

TEST_F(ProgramTest, HelpListsEveryOptionAndNoDisplayIsExplained) {
  Result r = RunQuarzel("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--headless", "--script", "--screenshot", "--after", "--seed"}) {
    EXPECT_NE(r.output.find(option), std::string::npos) << option;
  }
  // The result is examined only where both display variables are unset; elsewhere the program is
  // started but nothing about it is checked.
  r = RunQuarzel("");  // the test environment has no display
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("xvfb-run"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
  }
}

}  // namespace
