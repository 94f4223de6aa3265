/*
 * Gives the game the desktop's clipboard, browser, controller rumble and file dialog. PickImage
 * starts a worker thread on which RunPicker finds a dialog program, spawns it with its output on a
 * pipe, waits for it and turns the output and exit status into an ImagePick. The mutex guards
 * `closing`, `workers` and `children`, which the destructor uses to end open dialogs and join
 * their threads.
 */
#include "platform/sdl/sdl_device_services.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

extern char** environ;

namespace quarzel {
namespace {

// Longest answer a dialog may give: one path.
constexpr std::size_t kMaxPickerOutput = std::size_t{16} * 1024;

// The file patterns of the picture formats the game decodes.
constexpr const char* kImagePatterns[] = {"*.png",  "*.PNG", "*.jpg", "*.JPG", "*.jpeg",
                                          "*.JPEG", "*.bmp", "*.BMP", "*.gif", "*.GIF",
                                          "*.tga",  "*.TGA", "*.ppm", "*.pgm", "*.pnm"};

// Builds the space-separated pattern list for the dialogs. Only the "image/" prefix counts:
// "image/png" still yields every picture pattern, and a filter of another kind yields "*".
std::string Patterns(const std::string& mimeFilter) {
  if (mimeFilter.rfind("image/", 0) != 0)
    return "*";
  std::string all;
  for (const char* p : kImagePatterns)
    all += (all.empty() ? "" : " ") + std::string(p);
  return all;
}

}  // namespace

SdlDeviceServices::SdlDeviceServices() {
  if (const char* path = std::getenv("PATH")) {
    std::stringstream in(path);
    std::string dir;
    while (std::getline(in, dir, ':')) {
      // Empty entries are dropped: "/usr/bin::/bin" gives two folders.
      if (!dir.empty())
        pickerSearchPath.push_back(dir);
    }
  }
  log = [](const std::string& line) { std::fprintf(stderr, "quarzel: %s\n", line.c_str()); };
}

SdlDeviceServices::~SdlDeviceServices() {
  std::vector<std::thread> running;
  {
    std::lock_guard lock(mutex);
    closing = true;
    for (pid_t child : children)
      kill(child, SIGTERM);
    // The threads are taken out under the lock but joined after it is released: RunPicker locks
    // the same mutex to remove its child, so joining while holding it would deadlock.
    running.swap(workers);
  }
  for (std::thread& t : running)
    t.join();
}

void SdlDeviceServices::SetClipboardText(const std::string& text) {
  SDL_SetClipboardText(text.c_str());
}

std::string SdlDeviceServices::GetClipboardText() {
  char* text = SDL_GetClipboardText();
  std::string result = text != nullptr ? text : "";
  // SDL allocates the text it returns, so it is copied first and then released with SDL's own
  // free.
  SDL_free(text);
  return result;
}

bool SdlDeviceServices::OpenUrl(const std::string& url) {
  // Only web addresses leave the game; anything else could start a local program.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
    return false;
#if defined(__linux__)
  // SDL hands the address to xdg-open in a detached process and reports success even
  // when there is no xdg-open to run: without one, say so.
  if (FindProgram("xdg-open").empty())
    return false;
#endif
  return SDL_OpenURL(url.c_str()) == 0;
}

void SdlDeviceServices::Vibrate() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i) == SDL_FALSE)
      continue;
    if (SDL_GameController* pad = SDL_GameControllerOpen(i)) {
      SDL_GameControllerRumble(pad, 0xFFFF, 0xFFFF, 300);
      SDL_GameControllerClose(pad);
    }
  }
}

}  // namespace quarzel

namespace quarzel {

std::vector<std::string> SdlDeviceServices::PickerArguments(const std::string& program,
                                                            const std::string& title,
                                                            const std::string& mimeFilter) {
  const std::string patterns = Patterns(mimeFilter);
  // The two programs want opposite filter forms: kdialog takes the patterns before the label,
  // zenity after it. The first element becomes the child's argv[0]; the path that is run comes
  // from FindProgram.
  if (program == "kdialog")
    return {"kdialog", "--title", title, "--getopenfilename", ".", patterns + "|Pictures"};
  return {"zenity", "--file-selection", "--title=" + title, "--file-filter=Pictures | " + patterns};
}

// Returns the first executable match in search order, or an empty string when there is none.
std::string SdlDeviceServices::FindProgram(const std::string& name) const {
  for (const std::string& dir : pickerSearchPath) {
    std::string candidate = dir;
    candidate += '/';
    candidate += name;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

void SdlDeviceServices::PickImage(const std::string& title, const std::string& mimeFilter,
                                  std::function<void(ImagePick)> done) {
  std::lock_guard lock(mutex);
  if (closing) {
    done(ImagePick{"", "The picture chooser is closing"});
    return;
  }
  // `done` runs on the worker thread, not on the caller's. Capturing `this` holds because the
  // destructor joins the workers before the members go.
  workers.emplace_back(
      [this, title, mimeFilter, done = std::move(done)] { done(RunPicker(title, mimeFilter)); });
}

ImagePick SdlDeviceServices::RunPicker(const std::string& title, const std::string& mimeFilter) {
  std::string program;
  std::string path = FindProgram("zenity");
  if (!path.empty()) {
    program = "zenity";
  } else {
    path = FindProgram("kdialog");
    program = path.empty() ? "" : "kdialog";
  }
  if (program.empty()) {
    const std::string message = "No picture chooser on this computer (install zenity)";
    if (log)
      log("gallery picker: neither zenity nor kdialog was found in the search path");
    return ImagePick{"", message};
  }
  std::vector<std::string> args = PickerArguments(program, title, mimeFilter);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The pointers lead into the strings of `args`, which must stay unchanged until the spawn; the
  // list must end in a null pointer.
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // O_CLOEXEC keeps both pipe ends from leaking into spawned programs. The copy that dup2 puts on
  // the child's stdout does not inherit the flag, so it alone survives the exec.
  if (pipe2(out, O_CLOEXEC) != 0)
    return ImagePick{"", "Could not open the picture chooser"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The toolkit's chatter on stderr is not ours to show.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  int spawned = 0;
  {
    // The test of `closing`, the spawn and the entry in `children` share one lock, so the
    // destructor either finds the child and ends it or no child is started.
    std::lock_guard lock(mutex);
    spawned = closing ? ECANCELED
                      : posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    if (spawned == 0)
      children.push_back(child);
  }
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds a write end, the read loop below would never see end of file.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    if (log)
      log("gallery picker: could not start " + path + ": " + std::strerror(spawned));
    return ImagePick{"", "Could not open the picture chooser"};
  }
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    // Output past the limit is still read but dropped, so the child does not block on a full pipe.
    // The size is tested before appending, so the answer can reach 16383 + 4096 = 20479 bytes; the
    // check at the end rejects anything from 16384 up.
    if (answer.size() < kMaxPickerOutput)
      answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(mutex);
    std::erase(children, child);
  }
  // A dialog ended by a signal, such as the destructor's SIGTERM, gives the same empty result as a
  // cancel.
  if (!WIFEXITED(status))
    return ImagePick{};
  // Both dialogs exit 1 when the player cancels.
  if (WEXITSTATUS(status) == 1)
    return ImagePick{};
  if (WEXITSTATUS(status) != 0) {
    if (log)
      log("gallery picker: " + program + " exited with " + std::to_string(WEXITSTATUS(status)));
    return ImagePick{"", "The picture chooser failed"};
  }
  // The dialogs end the path with a newline: "/a/b.png\n" becomes "/a/b.png". A newline left
  // inside after this is taken as a second file.
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
    answer.pop_back();
  if (answer.size() >= kMaxPickerOutput || answer.find('\n') != std::string::npos)
    return ImagePick{"", "The picture chooser gave more than one file"};
  return ImagePick{answer, ""};
}

}  // namespace quarzel
