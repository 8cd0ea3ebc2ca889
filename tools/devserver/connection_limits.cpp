#include "connection_limits.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

namespace tallywise {
namespace {

// Requests started and not yet finished on a socket, kept on the socket itself.
constexpr char kOpenRequests[] = "tallywise-open-requests";

int openRequests(GSocket* socket) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(socket), kOpenRequests)); }

void countRequest(GSocket* socket, int change) {
  g_object_set_data(G_OBJECT(socket), kOpenRequests, GINT_TO_POINTER(openRequests(socket) + change));
}

// Fires when a kept-alive connection's socket becomes readable or its idle time runs out.
// Data means the next request, which libsoup reads itself: the watch ends. An end of stream,
// an error or no data at all (the timeout) means nobody will ever use the connection again,
// unless a request that came before the end is still being answered: its end arms a new watch.
gboolean onIdleSocket(GSocket* socket, GIOCondition, gpointer) {
  if (openRequests(socket) > 0) return G_SOURCE_REMOVE;
  char byte = 0;
  GInputVector peek{&byte, 1};
  gint flags = G_SOCKET_MSG_PEEK;
  GError* error = nullptr;
  const gssize got = g_socket_receive_message(socket, nullptr, &peek, 1, nullptr, nullptr, &flags, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  if (got <= 0) g_socket_close(socket, nullptr);
  return G_SOURCE_REMOVE;
}

// Runs once libsoup is done with the finished request: by then it has either closed the
// connection or started waiting for the next request on it.
gboolean watchKeptAlive(gpointer data) {
  auto* socket = static_cast<GSocket*>(data);
  if (!g_socket_is_closed(socket)) {
    GSource* watch = g_socket_create_source(socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
    // Below libsoup's own reads: when both are ready, libsoup takes the next request first,
    // and the watch only sees what libsoup left behind.
    g_source_set_priority(watch, G_PRIORITY_LOW);
    g_source_set_callback(watch, G_SOURCE_FUNC(onIdleSocket), g_object_ref(socket), g_object_unref);
    g_source_attach(watch, nullptr);
    g_source_unref(watch);
  }
  return G_SOURCE_REMOVE;
}

void onRequestStarted(SoupServer*, SoupServerMessage* message) {
  GSocket* socket = soup_server_message_get_socket(message);
  if (socket == nullptr) return;
  // Replies go out in several writes (headers, then body); without TCP_NODELAY each reply can
  // wait on the client's delayed acknowledgement.
  g_socket_set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
  g_socket_set_timeout(socket, kIdleTimeoutSeconds);
  countRequest(socket, +1);
  g_signal_connect_data(
      message, "finished",
      G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
        countRequest(static_cast<GSocket*>(data), -1);
        g_idle_add_full(G_PRIORITY_DEFAULT, watchKeptAlive, g_object_ref(data), g_object_unref);
      }),
      g_object_ref(socket), +[](gpointer data, GClosure*) { g_object_unref(data); }, static_cast<GConnectFlags>(0));
}

}  // namespace

void limitConnections(SoupServer* server) {
  g_signal_connect(server, "request-started", G_CALLBACK(onRequestStarted), nullptr);
}

}  // namespace tallywise
