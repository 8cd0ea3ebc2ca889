// A StatusNotifierWatcher for the tray tests, on the session bus it is started on: it owns
// org.kde.StatusNotifierWatcher, says a host shows the items, and prints one line per item that
// registers, "registered <bus name> <object path>", then serves until it is killed.
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kInterface[] = R"(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

std::string items;  // the registered items, "<bus name><object path>" each

void call(GDBusConnection* connection, const char* sender, const char*, const char*, const char* method,
          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const char* service = nullptr;
  g_variant_get(parameters, "(&s)", &service);
  if (std::string(method) == "RegisterStatusNotifierItem") {
    // An item names its object path, or its bus name and the usual path.
    const std::string name = service[0] == '/' ? sender : service;
    const std::string path = service[0] == '/' ? service : "/StatusNotifierItem";
    std::printf("registered %s %s\n", name.c_str(), path.c_str());
    std::fflush(stdout);
    items = name + path;
    g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierItemRegistered", g_variant_new("(s)", items.c_str()), nullptr);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**, gpointer) {
  const std::string which = name;
  if (which == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (which == "ProtocolVersion") return g_variant_new_int32(0);
  const char* list[] = {items.c_str(), nullptr};
  return g_variant_new_strv(list, items.empty() ? 0 : 1);
}

}  // namespace

int main() {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  static const GDBusInterfaceVTable vtable = {call, property, nullptr, {}};
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection* connection, const char*, gpointer data) {
        g_dbus_connection_register_object(connection, "/StatusNotifierWatcher",
                                          static_cast<GDBusNodeInfo*>(data)->interfaces[0], &vtable, nullptr, nullptr,
                                          nullptr);
      },
      +[](GDBusConnection*, const char*, gpointer) {
        std::printf("watching\n");
        std::fflush(stdout);
      },
      +[](GDBusConnection*, const char*, gpointer) { std::exit(1); }, node, nullptr);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
