// The tray: a StatusNotifierItem (libayatana-appindicator) while a StatusNotifierWatcher owns
// its name on the session bus, else a GtkStatusIcon for an XEmbed notification area. Only the
// latter reports left clicks, which toggle the main window; the former's menu starts with
// "Show Tallywise" instead. Both share one menu.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <fstream>

#include "app_icon.h"
#include "identity.h"
#include "tray.h"

// GtkStatusIcon is deprecated in GTK 3 but remains the one GTK tray that reports clicks.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace tallywise {

namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";

struct ItemBinding {
  const TrayOptions* options;  // never outlived: the menu and its items die with the tray
  std::string id;
};

// The folder a StatusNotifierItem host reads the icon from (the item sends its name and this
// path, not its pixels): the application icon written there once per start, as a file named for
// the application id, both directly and as an icon theme's would be.
std::string writeIconTheme() {
  const std::filesystem::path folder = std::filesystem::path(g_get_user_runtime_dir()) / "tallywise" / "icons";
  const std::string name = std::string(kApplicationId) + ".png";
  const std::span<const unsigned char> png = appIconPng();
  for (const std::filesystem::path& file : {folder / name, folder / "hicolor" / "128x128" / "apps" / name}) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  return folder.string();
}

// libayatana-appindicator would put up a GtkStatusIcon of its own where no watcher runs; the
// tray's own one serves there, with the clicks it reports.
void withoutIndicatorFallback() {
  static bool done = false;
  if (done) return;
  done = true;
  auto* klass = APP_INDICATOR_CLASS(g_type_class_ref(APP_INDICATOR_TYPE));
  klass->fallback = [](AppIndicator*) -> GtkStatusIcon* { return nullptr; };
  klass->unfallback = [](AppIndicator*, GtkStatusIcon*) {};
}

}  // namespace

struct Tray::Impl {
  TrayOptions options;
  GtkWidget* menu = nullptr;
  GtkStatusIcon* icon = nullptr;      // XEmbed, on an X11 display only
  AppIndicator* indicator = nullptr;  // StatusNotifierItem, while a watcher runs
  bool indicatorConnected = false;    // the watcher took the item
  GDBusProxy* watcher = nullptr;      // asked whether a host shows the items
  guint nameWatch = 0;
  std::string iconTheme;

  bool hostRegistered() const {
    if (watcher == nullptr) return true;  // not asked yet: the watcher speaks for a host
    GVariant* value = g_dbus_proxy_get_cached_property(watcher, "IsStatusNotifierHostRegistered");
    if (value == nullptr) return true;  // a watcher that does not say
    const bool registered = g_variant_get_boolean(value);
    g_variant_unref(value);
    return registered;
  }

  void watcherAppeared() {
    if (icon != nullptr) gtk_status_icon_set_visible(icon, FALSE);
    if (indicator == nullptr) {
      withoutIndicatorFallback();
      if (iconTheme.empty()) iconTheme = writeIconTheme();
      indicator = app_indicator_new_with_path(options.id.c_str(), std::string(kApplicationId).c_str(),
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS, iconTheme.c_str());
      app_indicator_set_title(indicator, options.tooltip.c_str());
      app_indicator_set_menu(indicator, GTK_MENU(menu));
      g_signal_connect(indicator, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                       G_CALLBACK(+[](AppIndicator*, gboolean connected, gpointer data) {
                         static_cast<Impl*>(data)->indicatorConnected = connected;
                       }),
                       this);
    }
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_NONE, nullptr, kWatcherName, kWatcherPath,
                             kWatcherName, nullptr,
                             +[](GObject*, GAsyncResult* result, gpointer data) {
                               GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr);
                               if (proxy == nullptr) return;
                               auto* self = static_cast<Impl*>(data);
                               if (self->watcher != nullptr) g_object_unref(self->watcher);
                               self->watcher = proxy;
                               // A watcher tells of hosts by signal; the property is read again then.
                               g_signal_connect(proxy, "g-signal",
                                                G_CALLBACK(+[](GDBusProxy* p, gchar*, gchar* signal, GVariant*, gpointer) {
                                                  if (g_str_has_prefix(signal, "StatusNotifierHost")) refreshHost(p);
                                                }),
                                                nullptr);
                             },
                             this);
  }

  // Reads IsStatusNotifierHostRegistered afresh into the proxy's cache.
  static void refreshHost(GDBusProxy* proxy) {
    g_dbus_connection_call(
        g_dbus_proxy_get_connection(proxy), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        +[](GObject* connection, GAsyncResult* result, gpointer data) {
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr);
          if (reply == nullptr) return;
          GVariant* value = nullptr;
          g_variant_get(reply, "(v)", &value);
          g_dbus_proxy_set_cached_property(G_DBUS_PROXY(data), "IsStatusNotifierHostRegistered", value);
          g_variant_unref(value);
          g_variant_unref(reply);
        },
        proxy);
  }

  void watcherVanished() {
    if (indicator != nullptr) app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
    indicatorConnected = false;
    if (watcher != nullptr) g_clear_object(&watcher);
    if (icon != nullptr) gtk_status_icon_set_visible(icon, TRUE);
  }
};

Tray::Tray(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Tray::~Tray() {
  if (impl_->nameWatch != 0) g_bus_unwatch_name(impl_->nameWatch);
  if (impl_->watcher != nullptr) g_object_unref(impl_->watcher);
  if (impl_->indicator != nullptr) g_object_unref(impl_->indicator);
  if (impl_->icon != nullptr) {
    gtk_status_icon_set_visible(impl_->icon, FALSE);
    g_object_unref(impl_->icon);
  }
  gtk_widget_destroy(impl_->menu);
  g_object_unref(impl_->menu);
}

bool Tray::shown() const {
  GtkStatusIcon* icon = impl_->icon;
  if (icon != nullptr && gtk_status_icon_get_visible(icon) && gtk_status_icon_is_embedded(icon)) return true;
  return impl_->indicator != nullptr && impl_->indicatorConnected && impl_->hostRegistered();
}

Result<std::unique_ptr<Tray>> Tray::create(TrayOptions options) {
  GList* defaultIcons = gtk_window_get_default_icon_list();
  if (defaultIcons == nullptr) return Failure{"the application has no default window icon"};
  auto* pixbuf = GDK_PIXBUF(defaultIcons->data);

  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  // XEmbed exists on X11 only; on Wayland the StatusNotifierItem is the one tray there is.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    impl->icon = gtk_status_icon_new_from_pixbuf(pixbuf);
    if (impl->icon == nullptr) {
      g_list_free(defaultIcons);
      return Failure{"the tray icon cannot be built"};
    }
    gtk_status_icon_set_name(impl->icon, impl->options.id.c_str());
    gtk_status_icon_set_title(impl->icon, impl->options.tooltip.c_str());
    gtk_status_icon_set_tooltip_text(impl->icon, impl->options.tooltip.c_str());
  }
  g_list_free(defaultIcons);

  impl->menu = gtk_menu_new();
  g_object_ref_sink(impl->menu);
  for (const TrayMenuItem& item : impl->options.items) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    g_signal_connect_data(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                            auto* binding = static_cast<ItemBinding*>(data);
                            binding->options->onMenuItem(binding->id);
                          }),
                          new ItemBinding{&impl->options, item.id},
                          [](gpointer data, GClosure*) { delete static_cast<ItemBinding*>(data); }, GConnectFlags{});
    gtk_menu_shell_append(GTK_MENU_SHELL(impl->menu), widget);
  }
  GtkWidget* quit = gtk_menu_item_new_with_mnemonic("_Exit");
  g_signal_connect(quit, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer) { gtk_main_quit(); }), nullptr);
  gtk_menu_shell_append(GTK_MENU_SHELL(impl->menu), quit);
  gtk_widget_show_all(impl->menu);

  if (impl->icon != nullptr) {
    g_signal_connect(impl->icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon* icon, guint button, guint time, gpointer data) {
                       gtk_menu_popup(GTK_MENU(static_cast<Impl*>(data)->menu), nullptr, nullptr,
                                      gtk_status_icon_position_menu, icon, button, time);
                     }),
                     impl.get());
    g_signal_connect(impl->icon, "button-release-event",
                     G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* event, gpointer data) -> gboolean {
                       if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
                       static_cast<Impl*>(data)->options.onLeftClick();
                       return TRUE;
                     }),
                     impl.get());
    gtk_status_icon_set_visible(impl->icon, TRUE);
  }

  // Without a session bus there is no watcher to wait for; the XEmbed icon serves alone.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_object_unref(bus);
    impl->nameWatch = g_bus_watch_name(
        G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer data) { static_cast<Impl*>(data)->watcherAppeared(); },
        +[](GDBusConnection*, const gchar*, gpointer data) { static_cast<Impl*>(data)->watcherVanished(); }, impl.get(),
        nullptr);
  }
  return std::unique_ptr<Tray>(new Tray(std::move(impl)));
}

}  // namespace tallywise

G_GNUC_END_IGNORE_DEPRECATIONS
