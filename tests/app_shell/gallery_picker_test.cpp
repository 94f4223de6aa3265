/*
 * Puts small shell scripts where the picker looks for its dialog programs and checks how their
 * output, exit status or absence becomes an ImagePick. A path without an error is a choice, both
 * empty is a cancel, and an error without a path is a failure. Most tests write a script, call
 * Pick, which blocks until the callback has answered, and then read the result and the arguments
 * the script recorded. The lifetime test does without the fixture because it must destroy the
 * services partway through.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/sdl/sdl_device_services.h"
#include "tests/platform_storage/temp_folder.h"

namespace quarzel::test {
namespace {

// The desktop picker runs a real child process: stand-in dialog programs in a private
// search path print an answer and exit as the real dialogs do.
class GalleryPicker : public ::testing::Test {
 protected:
  // Writes an executable script that first saves its arguments, one a line, to a file beside
  // itself named after it with ".args" added, and then runs `body`. Recording comes first because
  // the bodies end with an exit.
  void Program(const std::string& name, const std::string& body) {
    const std::filesystem::path file = folder.Path() / name;
    std::ofstream(file) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                        << body << "\n";
    // The stream has closed by now, which matters because Linux refuses to run a file still open
    // for writing.
    chmod(file.c_str(), 0755);
  }
  // Gives no lines when the program never ran, since the record is then missing; tests use that to
  // show a program was not started.
  std::vector<std::string> ArgsOf(const std::string& name) {
    std::ifstream in(folder.Path() / (name + ".args"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  ImagePick Pick(const std::string& title = "Select Avatar") {
    // The callback refers to this local promise, so the function must not return before the answer
    // arrives; get() at the end holds it here.
    std::promise<ImagePick> answer;
    auto future = answer.get_future();
    device.PickImage(title, "image/*", [&answer](ImagePick p) { answer.set_value(std::move(p)); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return future.get();
  }
  void SetUp() override {
    // Only this folder is searched, so a real dialog installed on the machine cannot open during
    // the tests.
    device.pickerSearchPath = {folder.Path().string()};
    device.log = [this](const std::string& line) { logged.push_back(line); };
  }

  // Declared before the device and so destroyed after it: the scripts outlast the services that
  // run them.
  TempFolder folder;
  SdlDeviceServices device;
  std::vector<std::string> logged;
};

TEST_F(GalleryPicker, AnswersOfTheDialog) {
  struct Case {
    const char* program;
    const char* body;
    const char* path;
    bool error;
  } const cases[] = {
      {"zenity", "echo /home/ann/Pictures/me.png; exit 0", "/home/ann/Pictures/me.png", false},
      {"zenity", "exit 1", "", false},  // cancelled
      {"zenity", "echo oops >&2; exit 5", "", true},
      {"zenity", "printf '/a.png\\n/b.png\\n'; exit 0", "", true},  // not one file
      {"kdialog", "echo '/tmp/with space.jpg'; exit 0", "/tmp/with space.jpg", false},
      {"kdialog", "exit 1", "", false},
  };
  for (const Case& c : cases) {
    // Emptied for each case: a zenity script left from an earlier one would be chosen before
    // kdialog.
    std::filesystem::remove_all(folder.Path());
    std::filesystem::create_directories(folder.Path());
    Program(c.program, c.body);
    const ImagePick pick = Pick();
    EXPECT_EQ(pick.path, c.path) << c.program << ": " << c.body;
    EXPECT_EQ(!pick.error.empty(), c.error) << c.program << ": " << c.body << " -> " << pick.error;
  }
}

// The title travels as one argument, never through a shell.
TEST_F(GalleryPicker, RunsTheDialogWithAFixedArgumentList) {
  Program("zenity", "exit 1");
  // Both programs are present, so this also shows the order of choice, and that a cancel in the
  // first does not open the second.
  Program("kdialog", "exit 1");
  const std::string title = "Select Avatar $(touch pwned); `touch pwned2`";
  Pick(title);
  // The list begins with the program's name, which the script's recorded arguments leave out, so
  // the comparison starts at the second entry.
  const std::vector<std::string> expected =
      SdlDeviceServices::PickerArguments("zenity", title, "image/*");
  ASSERT_EQ(expected[0], "zenity");
  EXPECT_EQ(ArgsOf("zenity"), std::vector<std::string>(expected.begin() + 1, expected.end()));
  EXPECT_EQ(ArgsOf("zenity")[1], "--title=" + title);
  EXPECT_NE(ArgsOf("zenity")[2].find("*.png"), std::string::npos);
  // Had a shell expanded the title, the touch command would have left this file in the working
  // directory.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "pwned"));
  EXPECT_TRUE(ArgsOf("kdialog").empty()) << "zenity comes first";
}

TEST_F(GalleryPicker, SaysSoWhenThereIsNoDialogProgram) {
  const ImagePick pick = Pick();
  EXPECT_EQ(pick.path, "");
  EXPECT_EQ(pick.error, "No picture chooser on this computer (install zenity)");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("zenity"), std::string::npos);
}

// Closing the services ends a dialog still open instead of waiting for the player.
TEST(GalleryPickerLifetime, ClosingEndsAnOpenDialog) {
  TempFolder folder;
  const std::filesystem::path file = folder.Path() / "zenity";
  // exec replaces the shell with sleep, so ending the child process ends the sleep itself and
  // leaves no process behind.
  std::ofstream(file) << "#!/bin/sh\nexec sleep 60\n";
  chmod(file.c_str(), 0755);
  // Kept outside the block because the callback may still run while the device is being destroyed.
  std::promise<ImagePick> answer;
  auto future = answer.get_future();
  {
    SdlDeviceServices device;
    device.pickerSearchPath = {folder.Path().string()};
    device.PickImage("Select Avatar", "image/*",
                     [&answer](ImagePick p) { answer.set_value(std::move(p)); });
    // Gives the dialog time to start, so that closing meets a running process.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Waiting zero seconds means the answer must already have been given by the time the device's
  // destructor returned.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(future.get().path, "");
}

}  // namespace
}  // namespace quarzel::test
