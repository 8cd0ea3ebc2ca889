// The real app's launch as the user sees it: from starting the process to the window mapped, to
// the first frame in the theme's dark background and to the frame with the navigation bar and
// the loading panel drawn, and whether any light frame showed on the way. The window's pixels
// are read straight from the X server every few milliseconds, each launch with a fresh home
// (so a fresh web profile and an empty projects folder).
// Usage: xvfb-run -a -s "-screen 0 1280x900x24" build/bench/tallywise-bench-first-frame build/tallywise [RUNS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_window.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(4);
constexpr auto kGiveUpAfter = std::chrono::seconds(30);
// Every eighth pixel of every eighth row: enough to see a panel, cheap enough to poll often.
constexpr int kSampleStep = 8;

struct Rgb {
  int r, g, b;
};

// The theme's colour roles the frame is recognised by (ui/src/theme/theme.css).
constexpr Rgb kBackground{0x12, 0x14, 0x1a};
constexpr Rgb kPanel{0x1b, 0x1e, 0x27};
constexpr Rgb kAccent{0xd9, 0x77, 0x42};

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

struct FrameLook {
  double lightShare = 0;       // pixels brighter than mid-grey
  double backgroundShare = 0;  // pixels in the theme's background
  int panelPixels = 0;         // pixels of a panel's fill (the loading panel)
  int accentPixels = 0;        // pixels of the accent (the logo) in the top band
};

Rgb rgbAt(XImage* image, int x, int y) {
  const unsigned long pixel = XGetPixel(image, x, y);
  return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff), static_cast<int>(pixel & 0xff)};
}

// The navigation bar's band, looked at pixel by pixel: the logo's strokes are thin.
constexpr int kNavBandHeight = 120;

FrameLook look(XImage* image) {
  FrameLook seen;
  int samples = 0, light = 0, background = 0;
  for (int y = 0; y < image->height; y += kSampleStep) {
    for (int x = 0; x < image->width; x += kSampleStep) {
      const Rgb rgb = rgbAt(image, x, y);
      ++samples;
      if ((rgb.r * 299 + rgb.g * 587 + rgb.b * 114) / 1000 > 128) ++light;
      if (near(rgb, kBackground, 4)) ++background;
      if (near(rgb, kPanel, 4)) ++seen.panelPixels;
    }
  }
  for (int y = 0; y < std::min(image->height, kNavBandHeight); ++y) {
    for (int x = 0; x < image->width; ++x) {
      if (near(rgbAt(image, x, y), kAccent, 24)) ++seen.accentPixels;
    }
  }
  seen.lightShare = samples == 0 ? 0 : static_cast<double>(light) / samples;
  seen.backgroundShare = samples == 0 ? 0 : static_cast<double>(background) / samples;
  return seen;
}

struct Launch {
  double mappedMs = -1;
  double firstDarkMs = -1;
  double frameDrawnMs = -1;
  double lightMs = 0;  // how long light frames showed in all
};

pid_t spawnApp(const char* app, const std::string& home) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("HOME=")) env.emplace_back(*entry);
  }
  env.push_back("HOME=" + home);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(app), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, app, nullptr, nullptr, argv, envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  return pid;
}

Launch measure(Display* display, const char* app) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tallywise-first-frame-XXXXXX").string();
  const std::filesystem::path home = mkdtemp(pattern.data());
  const auto started = Clock::now();
  const auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };
  const pid_t pid = spawnApp(app, home.string());
  Launch launch;
  Window window = 0;
  double lightSince = -1;
  while (Clock::now() - started < kGiveUpAfter && launch.frameDrawnMs < 0) {
    if (window == 0 && (window = tallywise::findAppWindow(display, true)) != 0) launch.mappedMs = since();
    if (window != 0) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, window, &attributes);
      XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
      if (image != nullptr) {
        const double at = since();
        const FrameLook seen = look(image);
        XDestroyImage(image);
        const bool light = seen.lightShare > 0.25;
        if (light && lightSince < 0) lightSince = at;
        if (!light && lightSince >= 0) {
          launch.lightMs += at - lightSince;
          lightSince = -1;
        }
        if (seen.backgroundShare > 0.5 && launch.firstDarkMs < 0) launch.firstDarkMs = at;
        if (seen.backgroundShare > 0.5 && seen.panelPixels > 0 && seen.accentPixels > 0) launch.frameDrawnMs = at;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  if (lightSince >= 0) launch.lightMs += since() - lightSince;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(home);
  return launch;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s APP [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 2;
  }
  std::vector<double> mapped, dark, drawn, light;
  for (int i = 0; i < runs; ++i) {
    const Launch launch = measure(display, argv[1]);
    std::printf("run %d: window mapped %.0f ms, first dark frame %.0f ms, navigation bar and panel %.0f ms, "
                "light frames %.0f ms\n",
                i + 1, launch.mappedMs, launch.firstDarkMs, launch.frameDrawnMs, launch.lightMs);
    mapped.push_back(launch.mappedMs);
    dark.push_back(launch.firstDarkMs);
    drawn.push_back(launch.frameDrawnMs);
    light.push_back(launch.lightMs);
  }
  std::printf("median: window mapped %.0f ms, first dark frame %.0f ms, navigation bar and panel %.0f ms, "
              "light frames %.0f ms (worst %.0f ms)\n",
              median(mapped), median(dark), median(drawn), median(light), *std::max_element(light.begin(), light.end()));
  XCloseDisplay(display);
  return 0;
}
