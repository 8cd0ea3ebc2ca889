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
  // Shown in this order, then the predefined quit item ("Exit"), which ends the event loop.
  std::vector<TrayMenuItem> items;
  std::function<void(std::string_view itemId)> onMenuItem;
  // A left click, acted on when the button is released; right clicks open the menu.
  std::function<void()> onLeftClick;
};

class Tray {
 public:
  // Builds the icon from the application's default window icon (Shell::open sets it) and
  // adds it to the notification area. Fails when there is no default window icon or the icon
  // cannot be built; a desktop without a notification area is not a failure (the icon then
  // waits, invisible, for one to appear). Main thread only; the Shell must exist.
  static Result<std::unique_ptr<Tray>> create(TrayOptions options);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

 private:
  struct Impl;
  explicit Tray(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tallywise
