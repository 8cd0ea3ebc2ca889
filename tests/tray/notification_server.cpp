// A desktop notification service for the notification tests, on the session bus it is started
// on: it owns org.freedesktop.Notifications, prints each notification it is asked to show as one
// line, "notify <id> <app name>|<app icon>|<summary>|<body>|<hints>|<actions>" (hints as
// key=value pairs joined by ","), and on a line "click <id>" from its input says the user
// clicked that notification (ActionInvoked, "default"). Serves until it is killed.
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kInterface[] = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

GDBusConnection* bus = nullptr;
guint32 lastId = 0;

std::string hintsText(GVariant* hints) {
  std::string text;
  GVariantIter iter;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_iter_init(&iter, hints);
  while (g_variant_iter_loop(&iter, "{&sv}", &key, &value)) {
    if (!text.empty()) text += ',';
    text += key;
    text += '=';
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
      text += g_variant_get_string(value, nullptr);
    } else {
      text += g_variant_get_type_string(value);
    }
  }
  return text;
}

void call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
          GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "Notify") {
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    GVariant* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                  &timeout);
    const guint32 id = replaces != 0 ? replaces : ++lastId;
    gsize count = 0;
    const char** names = g_variant_get_strv(actions, &count);
    gchar* joined = g_strjoinv(",", const_cast<gchar**>(names));
    std::printf("notify %u %s|%s|%s|%s|%s|%s\n", id, app, icon, summary, body, hintsText(hints).c_str(), joined);
    std::fflush(stdout);
    g_free(joined);
    g_free(names);
    g_variant_unref(actions);
    g_variant_unref(hints);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "GetCapabilities") {
    const char* capabilities[] = {"actions", "body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "tallywise", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

gboolean readCommand(GIOChannel* input, GIOCondition, gpointer) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(input, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) return G_SOURCE_REMOVE;
  guint32 id = 0;
  if (std::sscanf(line, "click %u", &id) == 1) {
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                  "ActionInvoked", g_variant_new("(us)", id, "default"), nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  static const GDBusInterfaceVTable vtable = {call, nullptr, nullptr, {}};
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection* connection, const char*, gpointer data) {
        bus = connection;
        g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                          static_cast<GDBusNodeInfo*>(data)->interfaces[0], &vtable, nullptr, nullptr,
                                          nullptr);
      },
      +[](GDBusConnection*, const char*, gpointer) {
        std::printf("serving\n");
        std::fflush(stdout);
      },
      nullptr, node, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, G_IO_IN, readCommand, nullptr);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
