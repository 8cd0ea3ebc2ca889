// The tray as a GtkStatusIcon: unlike an AppIndicator it reports left clicks, which toggle the
// main window. It needs an XEmbed notification area (most X11 desktops, and GNOME or KDE
// through their tray bridges); elsewhere it stays invisible and the app keeps running.
#include <gtk/gtk.h>

#include "tray.h"

// GtkStatusIcon is deprecated in GTK 3 but remains the one GTK tray that reports clicks.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace tallywise {

struct Tray::Impl {
  TrayOptions options;
  GtkStatusIcon* icon = nullptr;
  GtkWidget* menu = nullptr;
};

namespace {

struct ItemBinding {
  const TrayOptions* options;  // never outlived: the menu and its items die with the tray
  std::string id;
};

}  // namespace

Tray::Tray(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Tray::~Tray() {
  gtk_status_icon_set_visible(impl_->icon, FALSE);
  g_object_unref(impl_->icon);
  gtk_widget_destroy(impl_->menu);
  g_object_unref(impl_->menu);
}

Result<std::unique_ptr<Tray>> Tray::create(TrayOptions options) {
  GList* defaultIcons = gtk_window_get_default_icon_list();
  if (defaultIcons == nullptr) return Failure{"the application has no default window icon"};
  auto* pixbuf = GDK_PIXBUF(defaultIcons->data);

  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->icon = gtk_status_icon_new_from_pixbuf(pixbuf);
  g_list_free(defaultIcons);
  if (impl->icon == nullptr) return Failure{"the tray icon cannot be built"};
  gtk_status_icon_set_name(impl->icon, impl->options.id.c_str());
  gtk_status_icon_set_title(impl->icon, impl->options.tooltip.c_str());
  gtk_status_icon_set_tooltip_text(impl->icon, impl->options.tooltip.c_str());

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
  return std::unique_ptr<Tray>(new Tray(std::move(impl)));
}

}  // namespace tallywise

G_GNUC_END_IGNORE_DEPRECATIONS
