// The notification-area icon with its menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tallywise {

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TrayOptions {
  std::string id;
  std::string tooltip;
  // Shown in this order, then the predefined quit item ("Exit"), which ends the event loop. The
  // first item is the one a desktop that cannot report a left click offers first.
  std::vector<TrayMenuItem> items;
  std::function<void(std::string_view itemId)> onMenuItem;
  // A left click, acted on when the button is released; right clicks open the menu. Only an
  // XEmbed notification area reports it.
  std::function<void()> onLeftClick;
};

// The icon is a StatusNotifierItem wherever a StatusNotifierWatcher runs on the session bus
// (KDE, XFCE, Cinnamon, MATE, Budgie, sway's bars, GNOME with its AppIndicator extension), and a
// GtkStatusIcon in an XEmbed notification area elsewhere; it moves between the two as watchers
// come and go.
class Tray {
 public:
  // Builds the icon from the application's default window icon (Shell::open sets it) and
  // offers it to the desktop. Fails when there is no default window icon or the icon cannot be
  // built; a desktop without any notification area is not a failure (shown() then says so).
  // Main thread only; the Shell must exist.
  static Result<std::unique_ptr<Tray>> create(TrayOptions options);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Whether a tray host shows the icon now, so that the window can be brought back through it.
  // Main thread only.
  bool shown() const;

  struct Impl;

 private:
  explicit Tray(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tallywise
