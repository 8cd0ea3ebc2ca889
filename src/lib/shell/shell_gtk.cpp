#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app_icon.h"
#include "identity.h"
#include "page_background.h"
#include "page_scheme.h"
#include "shell.h"

namespace tallywise {
namespace {

// The page installs this function (ui/src/host.ts) and the host calls it with each event.
constexpr std::string_view kPageEventDispatcher = "window.__tallywiseEvent";

// The application action a notification's click runs.
constexpr char kNotificationAction[] = "notification-clicked";

// The program's name, which WebKit names the app's data folder after too.
constexpr char kProgramName[] = "tallywise";
constexpr int kMainWidth = 1200;
constexpr int kMainHeight = 800;

GdkPixbuf* loadAppIcon() {
  const std::span<const unsigned char> png = appIconPng();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon != nullptr) g_object_ref(icon);
  }
  g_object_unref(loader);
  return icon;
}

// Until the page has drawn, the window and then the webview show their own backgrounds; both
// get the page's, so the first frames are the theme's dark and never a light one.
void paintPageBackground(GtkWidget* window, WebKitWebView* view) {
  GdkRGBA background;
  if (!gdk_rgba_parse(&background, TALLYWISE_PAGE_BACKGROUND)) return;
  webkit_web_view_set_background_color(view, &background);
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = std::string("window { background-color: ") + TALLYWISE_PAGE_BACKGROUND + "; }";
  if (gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(css);
}

}  // namespace

struct Shell::Impl {
  ShellOptions options;
  GtkApplication* application = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

bool pageDataExists() {
  // WebKit's default website data manager keeps everything under this one folder.
  gchar* folder = g_build_filename(g_get_user_data_dir(), kProgramName, nullptr);
  const bool exists = g_file_test(folder, G_FILE_TEST_IS_DIR);
  g_free(folder);
  return exists;
}

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Shell::~Shell() {
  // The application stays registered on the bus until the process ends: finalising a
  // registered GApplication only warns, and there is no call to unregister one.
  gtk_widget_destroy(impl_->window);
}

Result<std::unique_ptr<Shell>> Shell::open(ShellOptions options) {
  g_set_prgname(kProgramName);
  g_set_application_name(std::string(kProductName).c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Failure{"cannot open a display (neither DISPLAY nor WAYLAND_DISPLAY works)"};

  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);

  // The application id lets desktops match the window to its desktop entry and icon, and makes
  // the app one instance per session bus: a second launch asks the first to present its window
  // and ends. Without a session bus every launch is its own instance.
  impl->application = gtk_application_new(std::string(kApplicationId).c_str(), G_APPLICATION_DEFAULT_FLAGS);
  if (!g_application_register(G_APPLICATION(impl->application), nullptr, nullptr)) {
    g_object_unref(impl->application);
    impl->application = gtk_application_new(std::string(kApplicationId).c_str(), G_APPLICATION_NON_UNIQUE);
    g_application_register(G_APPLICATION(impl->application), nullptr, nullptr);
  }
  if (g_application_get_is_remote(G_APPLICATION(impl->application))) {
    g_application_activate(G_APPLICATION(impl->application));
    // The call must have left before the process ends; the application is kept, as above.
    g_dbus_connection_flush_sync(g_application_get_dbus_connection(G_APPLICATION(impl->application)), nullptr, nullptr);
    return std::unique_ptr<Shell>();
  }
  // A second launch ends above, before the icon, the scheme or the window cost it anything.
  GdkPixbuf* icon = loadAppIcon();
  if (icon == nullptr) return Failure{"the application icon cannot be loaded"};
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
  WebKitWebContext* context = webkit_web_context_get_default();
  // One local page, never navigated away from: no back-forward cache, and the smallest memory
  // caches.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  registerPageScheme(context, *impl->options.commands);

  g_signal_connect(impl->application, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     GtkWidget* window = static_cast<Impl*>(data)->window;
                     gtk_widget_show(window);
                     gtk_window_present(GTK_WINDOW(window));
                   }),
                   impl.get());
  GSimpleAction* clicked = g_simple_action_new(kNotificationAction, nullptr);
  g_signal_connect(clicked, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                     auto* self = static_cast<Impl*>(data);
                     gtk_widget_show(self->window);
                     gtk_window_present(GTK_WINDOW(self->window));
                     if (self->options.onNotificationClicked) self->options.onNotificationClicked();
                   }),
                   impl.get());
  g_action_map_add_action(G_ACTION_MAP(impl->application), G_ACTION(clicked));
  g_object_unref(clicked);

  impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_application(GTK_WINDOW(impl->window), impl->application);
  gtk_widget_set_name(impl->window, "main");
  gtk_window_set_title(GTK_WINDOW(impl->window), std::string(kWindowTitle).c_str());
  gtk_window_set_default_size(GTK_WINDOW(impl->window), kMainWidth, kMainHeight);
  g_signal_connect(impl->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<Impl*>(data)->options.onCloseRequest();
                     return TRUE;  // the window is never destroyed by a close request
                   }),
                   impl.get());

  impl->view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  // The page is panels, tables and small charts, which the CPU paints in a few milliseconds.
  // Composited through GL, every frame cost a core where the only driver is a software one
  // (llvmpipe: virtual machines, remote desktops, Xvfb), taken from the scan that runs meanwhile.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(impl->view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  paintPageBackground(impl->window, impl->view);
  gtk_container_add(GTK_CONTAINER(impl->window), GTK_WIDGET(impl->view));
  webkit_web_view_load_uri(impl->view, kPageEntryUri);
  gtk_widget_show_all(impl->window);
  return std::unique_ptr<Shell>(new Shell(std::move(impl)));
}

void Shell::run() { gtk_main(); }

void Shell::quit() { gtk_main_quit(); }

void Shell::showMain() { gtk_widget_show(impl_->window); }

void Shell::hideMain() { gtk_widget_hide(impl_->window); }

void Shell::focusMain() { gtk_window_present(GTK_WINDOW(impl_->window)); }

bool Shell::mainVisible() const { return gtk_widget_get_visible(impl_->window); }

void Shell::notify(const std::string& id, const std::string& title, const std::string& body) {
  GNotification* notification = g_notification_new(title.c_str());
  g_notification_set_body(notification, body.c_str());
  // By name: the installed theme icon, which every notification service can look up.
  GIcon* icon = g_themed_icon_new(std::string(kApplicationId).c_str());
  g_notification_set_icon(notification, icon);
  g_object_unref(icon);
  g_notification_set_default_action(notification, (std::string("app.") + kNotificationAction).c_str());
  g_application_send_notification(G_APPLICATION(impl_->application), id.c_str(), notification);
  g_object_unref(notification);
}

void Shell::askSavePath(const std::string& name, std::function<void(std::optional<std::string>)> chosen) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new("Export sessions", GTK_WINDOW(impl_->window),
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  auto* pending = new std::function<void(std::optional<std::string>)>(std::move(chosen));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
                     std::unique_ptr<std::function<void(std::optional<std::string>)>> done(
                         static_cast<std::function<void(std::optional<std::string>)>*>(data));
                     std::optional<std::string> path;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(self));
                       if (file != nullptr) path = file;
                       g_free(file);
                     }
                     g_object_unref(self);
                     (*done)(std::move(path));
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void Shell::broadcast(std::string_view event, std::string_view payloadJson) {
  // JSON texts are JavaScript expressions, so the call carries them verbatim.
  std::string call(kPageEventDispatcher);
  call += "?.(";
  call += toJsonText(Json(event));
  call += ',';
  call += payloadJson;
  call += ')';
  webkit_web_view_evaluate_javascript(impl_->view, call.c_str(), static_cast<gssize>(call.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace tallywise
