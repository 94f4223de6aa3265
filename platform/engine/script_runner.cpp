/*
 * Plays a text script of user actions and checks against an engine. Load reads the file and Parse
 * turns its lines into commands; each Tick then carries commands out until one waits, sends input
 * or fails, and returns the events for its caller to deliver. pendingUp and waitUntil carry a
 * half-finished press or wait over to the next Tick. A failure is kept as text in failure and sets
 * done, which stops further commands.
 */
#include "platform/engine/script_runner.h"

#include <fstream>
#include <sstream>

#include "platform/engine/selectable.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"

namespace quarzel {
namespace {

constexpr std::size_t kMaxScriptBytes = 1 << 20;

// Stripping the carriage return lets files with Windows line ends parse like others.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The text after the first `skip` whitespace-separated words.
std::string After(const std::string& line, int skip) {
  // Cuts the original line instead of joining words, so inner spacing survives: skipping 2 words
  // of "type A/B two  words" leaves "two  words" with both spaces.
  std::size_t pos = 0;
  for (int i = 0; i < skip; ++i) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos)
      return "";
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string::npos)
      return "";
  }
  const auto start = line.find_first_not_of(" \t", pos);
  return start == std::string::npos ? "" : line.substr(start);
}

// The object's own text is preferred over one found through its children.
const Text* LabelOf(const GameObject& o) {
  if (const auto* t = o.GetComponent<Text>())
    return t;
  return o.GetComponentInChildren<Text>();
}

}  // namespace

bool ScriptRunner::Load(const std::string& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read script " + file;
    return false;
  }
  std::string text;
  // Asking for one byte over the limit lets a file of exactly 1 MiB pass and shows that a longer
  // one is too large without reading all of it.
  text.resize(kMaxScriptBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes) {
    error = "script " + file + " is larger than 1 MiB";
    return false;
  }
  return Parse(text, error);
}

// Commands are appended as their lines are read, so a false result leaves the earlier ones in the
// list.
bool ScriptRunner::Parse(const std::string& text, std::string& error) {
  static const std::vector<std::pair<std::string, std::size_t>> kVerbs = {
      {"press", 1},   {"type", 1},   {"key", 1},       {"wait", 1},
      {"waitfor", 1}, {"expect", 2}, {"screenshot", 1}};
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    // Blank and comment lines count too, so messages give the line as an editor shows it.
    ++number;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#')
      continue;
    Command c;
    c.line = number;
    std::istringstream words(line);
    words >> c.verb;
    for (std::string w; words >> w;)
      c.args.push_back(w);
    // rest keeps the spacing after the first argument, which args loses; typed and expected text
    // are taken from it.
    c.rest = After(line, 2);
    bool known = false;
    for (const auto& [verb, minArgs] : kVerbs) {
      if (verb == c.verb) {
        known = true;
        if (c.args.size() < minArgs) {
          error = "line " + std::to_string(number) + ": " + verb + " needs more arguments";
          return false;
        }
      }
    }
    if (!known) {
      error = "line " + std::to_string(number) + ": unknown command '" + c.verb + "'";
      return false;
    }
    if (c.verb == "wait" || (c.verb == "waitfor" && c.args.size() > 1)) {
      const std::string& n = c.verb == "wait" ? c.args[0] : c.args[1];
      char* end = nullptr;
      const double v = std::strtod(n.c_str(), &end);
      // An unmoved end means that no number was read, and a leftover character means trailing
      // text, so "abc" and "5s" are both refused. Execute converts these words again without
      // checking them.
      if (end == n.c_str() || *end != '\0' || v < 0 || v > 3600) {
        error = "line " + std::to_string(number) + ": '" + n +
                "' is not a number of seconds (0 to 3600)";
        return false;
      }
    }
    commands.push_back(std::move(c));
  }
  return true;
}

// This only records the failure, so the caller must still return. The done flag is what ends the
// loop in Tick.
void ScriptRunner::Fail(const Command& command, const std::string& message) {
  failure = "script line " + std::to_string(command.line) + " (" + command.verb + "): " + message;
  done = true;
}

std::vector<InputEvent> ScriptRunner::Tick() {
  std::vector<InputEvent> events;
  // The release goes out before any further command. For a press followed by an expect, the first
  // Tick returns the down, the second the up, and the third does the check.
  if (!pendingUp.empty()) {
    events.swap(pendingUp);
    return events;
  }
  while (!done) {
    if (next >= commands.size()) {
      done = true;
      break;
    }
    const Command& c = commands[next];
    // On false, next stays put and the same command runs again on the following Tick, unless Fail
    // has set done.
    if (!Execute(c, events))
      break;  // waiting, or sent input this frame
    ++next;
    // A negative value means that no deadline is set, so the next waiting command starts its own.
    waitUntil = -1;
    // Commands that send no input run on within the same Tick.
    if (!events.empty())
      break;
  }
  return events;
}

bool ScriptRunner::Execute(const Command& c, std::vector<InputEvent>& events) {
  const double now = engine.UnscaledTime();
  if (c.verb == "wait") {
    // The deadline is fixed on the first run and kept while the command repeats: a wait of 2 begun
    // at time 5 ends at 7.
    if (waitUntil < 0)
      waitUntil = now + std::strtod(c.args[0].c_str(), nullptr);
    // The small allowance accepts a clock whose summed frame times fall just short of the
    // deadline.
    return now + 1e-9 >= waitUntil;
  }
  // Looked up again on each run, so waitfor notices an object created after the wait began.
  GameObject* target = c.args.empty() ? nullptr : engine.Find(c.args[0]);
  if (c.verb == "waitfor") {
    const double limit = c.args.size() > 1 ? std::strtod(c.args[1].c_str(), nullptr) : 10.0;
    if (waitUntil < 0)
      waitUntil = now + limit;
    // Tested before the deadline, so an object that becomes active just as time runs out still
    // passes.
    if (target != nullptr && target->ActiveInHierarchy())
      return true;
    if (now >= waitUntil) {
      const std::string limitText = c.args.size() > 1 ? c.args[1] : "10";
      Fail(c, c.args[0] + " did not become active within " + limitText + " seconds");
    }
    return false;
  }
  if (c.verb == "key") {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    if (c.args[0] == "Backspace")
      e.key = Key::Backspace;
    else if (c.args[0] == "Enter")
      e.key = Key::Enter;
    else if (c.args[0] == "Escape")
      e.key = Key::Escape;
    else if (c.args[0] == "Tab")
      e.key = Key::Tab;
    else {
      Fail(c, "unknown key " + c.args[0]);
      return false;
    }
    events.push_back(e);
    return true;
  }
  if (c.verb == "screenshot") {
    std::string error;
    // A missing screenshot callback counts as a failed save.
    if (!screenshot || !screenshot(c.args[0], error))
      Fail(c, "could not save " + c.args[0] + ": " + error);
    // Tick calls in with done false, so here it is true only if Fail was just called.
    return !done;
  }
  if (c.verb == "press" || c.verb == "type") {
    if (target == nullptr) {
      Fail(c, c.args[0] + " not found");
      return false;
    }
    if (!target->ActiveInHierarchy()) {
      Fail(c, c.args[0] + " is inactive");
      return false;
    }
    auto centre = ScreenCentreOf(engine, *target);
    if (!centre) {
      Fail(c, c.args[0] + " is not on screen");
      return false;
    }
    Selectable* reached = engine.ControlAt(*centre);
    // The control found at the centre may be the target, lie inside it or contain it, so a script
    // can name a button's label or a panel around the button. A control elsewhere in the tree
    // means that something else would take the press.
    if (reached == nullptr ||
        (&reached->Object() != target && !reached->Object().IsDescendantOf(*target) &&
         !target->IsDescendantOf(reached->Object()))) {
      Fail(c, c.args[0] + " cannot be pressed (covered, not interactable, or not a control)");
      return false;
    }
    events.push_back(InputEvent::Pointer(InputEvent::Type::PointerDown, *centre));
    pendingUp.push_back(InputEvent::Pointer(InputEvent::Type::PointerUp, *centre));
    // The text is queued behind the release, so the engine gets the complete press before the
    // characters.
    if (c.verb == "type") {
      InputEvent t;
      t.type = InputEvent::Type::Text;
      t.text = c.rest;
      pendingUp.push_back(t);
    }
    return true;
  }
  if (c.verb == "expect") {
    const std::string& what = c.args[1];
    // Handled before the null check, because this is the one expectation that an absent object
    // meets.
    if (what == "missing") {
      if (target != nullptr)
        Fail(c, c.args[0] + ": expected missing, found it");
      return !done;
    }
    if (target == nullptr) {
      Fail(c, c.args[0] + ": not found");
      return false;
    }
    if (what == "active" && !target->ActiveInHierarchy())
      Fail(c, c.args[0] + ": expected active, found inactive");
    else if (what == "inactive" && target->ActiveInHierarchy())
      Fail(c, c.args[0] + ": expected inactive, found active");
    else if (what == "interactable") {
      const auto* s = target->GetComponent<Selectable>();
      if (s == nullptr || !s->IsInteractable())
        Fail(c, c.args[0] + ": expected interactable, found not");
    } else if (what == "text") {
      // rest begins with the word "text" itself, so one word is skipped: "expect Menu/Title text
      // Hello there" compares with "Hello there".
      const std::string expected = After(c.rest, 1);
      std::string found;
      // An input's content takes precedence over any label on or under the same object.
      if (const auto* input = target->GetComponent<TextInput>())
        found = input->GetText();
      else if (const Text* label = LabelOf(*target))
        found = label->text;
      if (found != expected)
        Fail(c, c.args[0] + ": expected text \"" + expected + "\", found \"" + found + "\"");
    } else if (what != "active" && what != "inactive") {
      Fail(c, "unknown expectation '" + what + "'");
    }
    return !done;
  }
  // A verb added to kVerbs without a branch above ends up here.
  Fail(c, "unknown command");
  return false;
}

}  // namespace quarzel
