// The real app under Xvfb, and once under a headless Wayland compositor: its window appears
// with the fixed title, and without a tray a close request ends it; its page scans the history through the app's own scheme and
// commands inside WebKitGTK, and heals a damaged store; without a display it stops with one
// line on stderr.
// gtest first: Xlib defines macros (None, Status, ...) that collide with its names.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_window.h"

extern char** environ;

namespace {

// At start the app asks its maker's servers for the model list and for an update; a proxy on a
// closed loopback port (libcurl honours https_proxy) refuses both, so no request leaves the
// machine.
const std::vector<std::pair<std::string, std::string>> kOffline = {
    {"https_proxy", "http://127.0.0.1:9"}, {"HTTPS_PROXY", ""}, {"no_proxy", ""}, {"NO_PROXY", ""}};

// The app's environment: the current one, offline, with `changes` applied (an empty value
// unsets).
std::vector<std::string> environmentWith(std::vector<std::pair<std::string, std::string>> changes) {
  changes.insert(changes.begin(), kOffline.begin(), kOffline.end());
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (std::none_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == name; })) env.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  return env;
}

struct App {
  pid_t pid = -1;
  int stderrFd = -1;
};

// Starts the program at argv[0] with `argv` and `env`, its stderr on a pipe.
App spawnProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  App app;
  EXPECT_EQ(posix_spawn(&app.pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  app.stderrFd = pipeFds[0];
  return app;
}

App spawnApp(const std::vector<std::string>& env) {
  const char* path = std::getenv("TALLYWISE_APP");
  EXPECT_NE(path, nullptr) << "TALLYWISE_APP names the built app";
  return spawnProgram({path}, env);
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

// The app's stderr, line by line.
class StderrLines {
 public:
  explicit StderrLines(int fd) : fd_(fd) {}

  // The next line that starts with `prefix`, waiting at most `limit`; lines before it are dropped.
  std::optional<std::string> next(std::string_view prefix, std::chrono::seconds limit);

 private:
  int fd_;
  std::string pending_;
};

std::optional<std::string> StderrLines::next(std::string_view prefix, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
      if (!std::string_view(pending_).substr(0, end).starts_with(prefix)) continue;
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wanted{fd_, POLLIN, 0};
    if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

// Ends the app and waits for WebKit's helper processes too: they share the app's stderr, so its
// end of file means the last of them has gone, with the store's files closed.
void stop(const App& app) {
  kill(app.pid, SIGTERM);
  waitpid(app.pid, nullptr, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buffer[4096];
  for (pollfd wanted{app.stderrFd, POLLIN, 0}; std::chrono::steady_clock::now() < deadline;) {
    if (poll(&wanted, 1, 100) > 0 && read(app.stderrFd, buffer, sizeof buffer) <= 0) break;
  }
  close(app.stderrFd);
}

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

int mapState(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  return attributes.map_state;
}

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tallywise-smoke-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~TempHome() { std::filesystem::remove_all(dir_); }
  std::string path() const { return dir_.string(); }
  // Writes `bytes` to `relative` (below the home), creating its folders; returns their count.
  std::size_t write(const std::filesystem::path& relative, std::string_view bytes) const {
    const std::filesystem::path path = dir_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return bytes.size();
  }

 private:
  std::filesystem::path dir_;
};

// Weston's headless backend: a Wayland compositor without a screen (Debian's weston).
TEST(AppSmoke, StartsDrawsAndAnswersUnderWayland) {
  TempHome home;
  const std::string runtime = home.path() + "/runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::string socket = "tallywise-smoke";
  const App weston = spawnProgram({"/usr/bin/weston", "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"},
                                  environmentWith({{"XDG_RUNTIME_DIR", runtime}}));
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(runtime + "/" + socket); }, std::chrono::seconds(30)))
      << "weston's socket";

  const App app = spawnApp(environmentWith({{"HOME", home.path()},
                                            {"DISPLAY", ""},
                                            {"XDG_RUNTIME_DIR", runtime},
                                            {"WAYLAND_DISPLAY", socket},
                                            {"GDK_BACKEND", "wayland"},
                                            {"TALLYWISE_LOG", "scan"}}));
  StderrLines lines(app.stderrFd);
  // The scan line comes once the page ran its commands and drew their result.
  const std::optional<std::string> scan = lines.next("scan: ", std::chrono::seconds(120));
  EXPECT_TRUE(scan.has_value()) << "the page scans and draws under Wayland";
  stop(app);
  stop(weston);
}

TEST(AppSmoke, WithoutATrayClosingTheWindowEndsTheApp) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "run under xvfb-run";
  TempHome home;
  const App app = spawnApp(environmentWith({{"HOME", home.path()}}));

  Window window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = tallywise::findAppWindow(display, false)) != 0 && mapState(display, window) == IsViewable; },
                      std::chrono::seconds(60)))
      << "the main window appears with its title";
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  EXPECT_EQ(attributes.width, 1200);
  EXPECT_EQ(attributes.height, 800);

  // Nothing could bring a hidden window back: the close ends the app, as Exit does.
  tallywise::requestClose(display, window);
  int status = -1;
  EXPECT_TRUE(waitFor([&] { return waitpid(app.pid, &status, WNOHANG) == app.pid; }, std::chrono::seconds(20)))
      << "a close request without a tray ends the app";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  close(app.stderrFd);
  XCloseDisplay(display);
}

// One exchange of a session, as Claude Code writes it.
std::string exchange(std::string_view sessionId, std::string_view model) {
  const std::string id(sessionId);
  return R"({"type":"user","sessionId":")" + id +
         R"(","entrypoint":"cli","timestamp":"2026-03-01T10:00:00.000Z","message":{"role":"user","content":"Explain the cache"}})"
         "\n"
         R"({"type":"assistant","sessionId":")" + id + R"(","timestamp":"2026-03-01T10:00:05.000Z","message":{"id":"msg_)" +
         id + R"(","role":"assistant","model":")" + std::string(model) +
         R"(","content":[{"type":"text","text":"Done."}],"usage":{"input_tokens":10,"output_tokens":200,"cache_read_input_tokens":5000,"cache_creation_input_tokens":1000}}})"
         "\n";
}

// Starts the app and yields its scan line, once the scan has also stored what it found, so the
// next start can be served from the store.
// Starts the app over `env` until its scan is shown and stored, and gives its scan line.
// `whileShown` looks at the app's process once the scan is on screen.
std::optional<std::string> scanOnce(const std::vector<std::string>& env, const std::function<void(pid_t)>& whileShown = {}) {
  const App app = spawnApp(env);
  StderrLines lines(app.stderrFd);
  std::optional<std::string> scan = lines.next("scan: ", std::chrono::seconds(120));
  if (scan.has_value() && whileShown) whileShown(app.pid);
  if (scan.has_value() && !lines.next("scan stored: ", std::chrono::seconds(60)).has_value()) scan.reset();
  stop(app);
  return scan;
}

std::string scanLine(std::size_t files, std::size_t bytes, std::size_t hits) {
  char line[120];
  std::snprintf(line, sizeof line, "scan: %zu files, %.1f MB, %zu from cache, ", files, static_cast<double>(bytes) / 1e6, hits);
  return line;
}

TEST(AppSmoke, ThePageScansTheHistoryInsideTheAppAndKeepsItsRecordsForTheNextStart) {
  TempHome home;
  std::size_t bytes = 0;
  bytes += home.write(".claude/projects/alpha/a.jsonl", exchange("a", "claude-opus-4-5-20251101"));
  // Large enough that the size shows in the line's megabytes.
  std::string longer;
  for (int i = 0; longer.size() < 300'000; ++i) longer += exchange("b", "claude-sonnet-4-5-20250929");
  bytes += home.write(".claude/projects/beta/b.jsonl", longer);
  bytes += home.write(".claude/projects/beta/c.jsonl", exchange("c", "claude-haiku-4-5-20251001"));
  // Its subagent's transcript is scanned too, and counts in session c.
  bytes += home.write(".claude/projects/beta/c/subagents/agent-1.jsonl", exchange("c", "claude-haiku-4-5-20251001"));
  // Not listed, so not scanned: another extension, a file in the root.
  home.write(".claude/projects/beta/notes.txt", "not a transcript\n");
  home.write(".claude/projects/stray.jsonl", exchange("s", "claude-haiku-4-5-20251001"));
  const auto env = environmentWith({{"HOME", home.path()}, {"TALLYWISE_LOG", "scan"}});

  // The page draws with the CPU: the window's process never loads the system's GL driver, which
  // with llvmpipe is all of LLVM.
  std::string glLibraries = "unread";
  const std::optional<std::string> cold = scanOnce(env, [&](pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    glLibraries.clear();
    for (std::string line; std::getline(maps, line);) {
      if (line.find("libEGL_mesa") != std::string::npos || line.find("_dri.so") != std::string::npos) glLibraries += line + "\n";
    }
  });
  ASSERT_TRUE(cold.has_value()) << "the first start logs its scan";
  EXPECT_EQ(glLibraries, "");
  EXPECT_TRUE(cold->starts_with(scanLine(4, bytes, 0))) << *cold;
  EXPECT_TRUE(cold->ends_with(" ms")) << *cold;

  const std::optional<std::string> warm = scanOnce(env);
  ASSERT_TRUE(warm.has_value()) << "the second start logs its scan";
  EXPECT_TRUE(warm->starts_with(scanLine(4, bytes, 4))) << *warm;

  // A store whose files are garbage must not cost the history, and is made anew for the next
  // start: WebKit keeps the page's IndexedDB as SQLite files below the app's data folder.
  std::size_t damaged = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path() + "/.local/share")) {
    if (!entry.is_regular_file() || !entry.path().filename().string().starts_with("IndexedDB.sqlite3")) continue;
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << std::string(entry.file_size() + 4096, 'x');
    ++damaged;
  }
  ASSERT_GT(damaged, 0u) << "the store lies below " << home.path() << "/.local/share";
  const std::optional<std::string> unstored = scanOnce(env);
  ASSERT_TRUE(unstored.has_value()) << "a start over a damaged store still scans";
  EXPECT_TRUE(unstored->starts_with(scanLine(4, bytes, 0))) << *unstored;

  const std::optional<std::string> healed = scanOnce(env);
  ASSERT_TRUE(healed.has_value()) << "the start after the damage logs its scan";
  EXPECT_TRUE(healed->starts_with(scanLine(4, bytes, 4))) << *healed;
}

TEST(AppSmoke, WithoutADisplayStartUpFailsWithOneLine) {
  TempHome home;
  const App app = spawnApp(environmentWith({{"HOME", home.path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"GDK_BACKEND", ""}}));
  const std::string error = readAll(app.stderrFd);
  int status = 0;
  waitpid(app.pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_TRUE(error.starts_with("tallywise: cannot start: ")) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

}  // namespace
