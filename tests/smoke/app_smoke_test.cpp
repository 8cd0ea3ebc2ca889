// The real app under Xvfb: its window appears with the fixed title, a close request hides it
// and the process lives on; without a display it stops with one line on stderr.
// gtest first: Xlib defines macros (None, Status, ...) that collide with its names.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr std::string_view kTitle = "Tallywise — Claude Code Token Coach";

// The app's environment: the current one with `changes` applied (an empty value unsets).
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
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

App spawnApp(const std::vector<std::string>& env) {
  const char* path = std::getenv("TALLYWISE_APP");
  EXPECT_NE(path, nullptr) << "TALLYWISE_APP names the built app";
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(path), nullptr};
  App app;
  EXPECT_EQ(posix_spawn(&app.pid, path, &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  app.stderrFd = pipeFds[0];
  return app;
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

std::optional<std::string> utf8Title(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* data = nullptr;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &remaining, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::string title(reinterpret_cast<char*>(data), count);
  XFree(data);
  return title;
}

// The top-level window carrying the app's title, or 0.
Window findByTitle(Display* display) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    if (utf8Title(display, children[i]) == std::string(kTitle)) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

int mapState(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  return attributes.map_state;
}

void requestClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

bool alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tallywise-smoke-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~TempHome() { std::filesystem::remove_all(dir_); }
  std::string path() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

TEST(AppSmoke, ClosingTheWindowHidesItAndTheAppKeepsRunning) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "run under xvfb-run";
  TempHome home;
  const App app = spawnApp(environmentWith({{"HOME", home.path()}}));

  Window window = 0;
  ASSERT_TRUE(waitFor([&] { return (window = findByTitle(display)) != 0 && mapState(display, window) == IsViewable; },
                      std::chrono::seconds(60)))
      << "the main window appears with its title";
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  EXPECT_EQ(attributes.width, 1200);
  EXPECT_EQ(attributes.height, 800);

  requestClose(display, window);
  EXPECT_TRUE(waitFor([&] { return mapState(display, window) == IsUnmapped; }, std::chrono::seconds(20)))
      << "a close request hides the window";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(alive(app.pid)) << "the app keeps running in the tray";

  kill(app.pid, SIGTERM);
  waitpid(app.pid, nullptr, 0);
  close(app.stderrFd);
  XCloseDisplay(display);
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
