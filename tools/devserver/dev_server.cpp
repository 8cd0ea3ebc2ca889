#include "dev_server.h"

#include <libsoup/soup.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets.h"
#include "connection_limits.h"
#include "ipc.h"
#include "owned_bytes.h"
#include "token.h"

namespace tallywise {
namespace {

constexpr char kTokenHeader[] = "X-Tallywise-Token";
constexpr guint kKeepAliveSeconds = 15;

void respond(SoupServerMessage* message, int status, const char* mime, std::string_view body) {
  soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
  soup_server_message_set_response(message, mime, SOUP_MEMORY_COPY, body.data(), body.size());
}

void respondJson(SoupServerMessage* message, int status, const Json& value) {
  respond(message, status, "application/json", toJsonText(value));
}

// Sends `reply`, taking over its body without a copy.
void respondIpc(SoupServerMessage* message, IpcReply reply) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
  soup_message_headers_set_content_type(headers, reply.contentType.c_str(), nullptr);
  // libsoup refuses an empty piece with a critical warning; an empty body is simply one with
  // nothing appended.
  if (reply.body.empty()) return;
  GBytes* bytes = bytesOwning(std::move(reply.body));
  soup_message_body_append_bytes(soup_server_message_get_response_body(message), bytes);
  g_bytes_unref(bytes);
}

// Refuses a command body by its headers, before anything of it is kept or parsed. One over the
// limit answers 413: libsoup still reads it off the connection, but into nothing, so the client
// gets the reply rather than a reset, and the connection closes after it. One of unstated
// length (chunked) could go on without end: the connection is taken from libsoup, answered 411
// and closed at once.
void refuseLargeBody(SoupServerMessage* message, std::size_t limit) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  switch (soup_message_headers_get_encoding(headers)) {
    case SOUP_ENCODING_NONE:
      return;
    case SOUP_ENCODING_CONTENT_LENGTH:
      if (static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) <= limit) return;
      soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
      soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
      return respondIpc(message, ipcBodyTooLarge(limit));
    default: {
      static constexpr char kLengthRequired[] =
          "HTTP/1.1 411 Length Required\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
      GIOStream* stream = soup_server_message_steal_connection(message);
      g_output_stream_write_all(g_io_stream_get_output_stream(stream), kLengthRequired, sizeof kLengthRequired - 1,
                                nullptr, nullptr, nullptr);
      g_io_stream_close(stream, nullptr, nullptr);
      g_object_unref(stream);
    }
  }
}

// Listens on 127.0.0.1 at a port the system picks. GSocket's own listen backlog is 10, which
// turns connections away while one slow command runs; the system's default queue is used.
Result<std::monostate> listenOnLoopback(SoupServer* server) {
  GError* error = nullptr;
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  if (socket != nullptr) {
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_socket_set_listen_backlog(socket, SOMAXCONN);
    const bool listening = g_socket_bind(socket, address, TRUE, &error) && g_socket_listen(socket, &error) &&
                           soup_server_listen_socket(server, socket, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    g_object_unref(loopback);
    g_object_unref(socket);
    if (listening) return std::monostate{};
  }
  Failure failure{std::string("cannot listen on 127.0.0.1: ") + error->message};
  g_error_free(error);
  return failure;
}

}  // namespace

struct DevServer::Impl {
  const CommandTable* commands = nullptr;
  SoupServer* server = nullptr;
  std::string token;
  std::string pageUrl;
  std::vector<SoupServerMessage*> streams;  // open event streams, each holding a reference
  guint keepAlive = 0;                      // the keep-alive timer, once a stream opened

  ~Impl() {
    if (keepAlive != 0) g_source_remove(keepAlive);
    for (SoupServerMessage* stream : streams) g_object_unref(stream);
    if (server != nullptr) {
      soup_server_disconnect(server);
      g_object_unref(server);
    }
  }

  void handle(SoupServerMessage* message, const char* path, GHashTable* query) {
    const std::string_view method = soup_server_message_get_method(message);
    if (const auto name = ipcCommandName(path)) {
      const char* given = soup_message_headers_get_one(soup_server_message_get_request_headers(message), kTokenHeader);
      if (!tokenAccepted(message, given)) return;
      if (method != "POST") return respondJson(message, 405, Json("commands are sent with POST"));
      return runCommand(message, *name);
    }
    if (std::string_view(path) == "/events") {
      const char* given = query == nullptr ? nullptr : static_cast<const char*>(g_hash_table_lookup(query, "token"));
      if (!tokenAccepted(message, given)) return;
      return openStream(message);
    }
    const auto asset = findAsset(std::string_view(path) == "/" ? "/index.html" : path);
    if (!asset || (method != "GET" && method != "HEAD")) return respond(message, 404, "text/plain", "not found");
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, std::string(asset->mime).c_str(), SOUP_MEMORY_STATIC,
                                     reinterpret_cast<const char*>(asset->bytes.data()), asset->bytes.size());
  }

  // Whether `given` is this run's token; answers 403 when it is not.
  bool tokenAccepted(SoupServerMessage* message, const char* given) const {
    if (given != nullptr && sameToken(given, token)) return true;
    respondJson(message, 403, Json("missing or wrong token"));
    return false;
  }

  void runCommand(SoupServerMessage* message, std::string_view name) {
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    const std::string_view text = body->data == nullptr ? std::string_view() : std::string_view(body->data, static_cast<std::size_t>(body->length));
    // The reply may come later (work off the main thread): hold the request open until then.
    g_object_ref(message);
    soup_server_message_pause(message);
    invokeIpc(*commands, name, text, [message](IpcReply reply) {
      respondIpc(message, std::move(reply));
      soup_server_message_unpause(message);
      g_object_unref(message);
    });
  }

  void openStream(SoupServerMessage* message) {
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_replace(headers, "Content-Type", "text/event-stream");
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_server_message_set_status(message, 200, nullptr);
    // A stream waits for events, not for its client: no idle limit. Its chunks are freed once
    // written, or a long-lived stream would hold every event it ever sent.
    if (GSocket* socket = soup_server_message_get_socket(message)) g_socket_set_timeout(socket, 0);
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
    // A comment line, so the client sees the stream open before the first event.
    static constexpr char kOpened[] = ": connected\n\n";
    soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC, kOpened, sizeof kOpened - 1);
    if (keepAlive == 0) keepAlive = g_timeout_add_seconds(kKeepAliveSeconds, sendKeepAlive, this);
    g_object_ref(message);
    streams.push_back(message);
    g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* ended, gpointer data) {
                       auto& open = static_cast<Impl*>(data)->streams;
                       const auto found = std::find(open.begin(), open.end(), ended);
                       if (found == open.end()) return;
                       open.erase(found);
                       g_object_unref(ended);
                     }),
                     this);
  }

  // A comment on every stream: a client that left is found by the failed write, which ends
  // its stream, since without an idle limit nothing else would.
  static gboolean sendKeepAlive(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    static constexpr char kComment[] = ": keep-alive\n\n";
    for (SoupServerMessage* stream : self->streams) {
      soup_message_body_append(soup_server_message_get_response_body(stream), SOUP_MEMORY_STATIC, kComment,
                               sizeof kComment - 1);
      soup_server_message_unpause(stream);
    }
    return G_SOURCE_CONTINUE;
  }

  void broadcast(std::string_view event, std::string_view payloadJson) {
    std::string frame = "event: ";
    frame += event;
    frame += "\ndata: ";
    frame += payloadJson;
    frame += "\n\n";
    for (SoupServerMessage* stream : streams) {
      soup_message_body_append(soup_server_message_get_response_body(stream), SOUP_MEMORY_COPY, frame.data(), frame.size());
      soup_server_message_unpause(stream);
    }
  }
};

DevServer::DevServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DevServer::~DevServer() = default;

Result<std::unique_ptr<DevServer>> DevServer::start(const CommandTable& commands,
                                                    std::string_view modelsUrl) {
  auto impl = std::make_unique<Impl>();
  impl->commands = &commands;
  impl->token = newToken();
  impl->server = soup_server_new("server-header", "tallywise-devserver", nullptr);
  soup_server_add_handler(
      impl->server, nullptr,
      +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query, gpointer data) {
        static_cast<Impl*>(data)->handle(message, path, query);
      },
      impl.get(), nullptr);

  // Command bodies are judged by their headers, before libsoup reads them. (The same path as
  // the handler above: libsoup gives each path one handler entry, and a request whose entry has
  // no handler proper answers 500.)
  soup_server_add_early_handler(
      impl->server, nullptr,
      +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        if (const std::optional<std::string_view> name = ipcCommandName(path)) {
          refuseLargeBody(message, static_cast<Impl*>(data)->commands->maxBodyBytes(*name));
        }
      },
      impl.get(), nullptr);
  limitConnections(impl->server);

  if (auto listening = listenOnLoopback(impl->server); !listening.ok()) return Failure{listening.error()};
  GSList* uris = soup_server_get_uris(impl->server);
  const int port = uris == nullptr ? 0 : g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  impl->pageUrl = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + impl->token;
  if (!modelsUrl.empty()) {
    char* escaped = g_uri_escape_string(std::string(modelsUrl).c_str(), nullptr, FALSE);
    impl->pageUrl += std::string("&models-url=") + escaped;
    g_free(escaped);
  }
  return std::unique_ptr<DevServer>(new DevServer(std::move(impl)));
}

const std::string& DevServer::pageUrl() const { return impl_->pageUrl; }

void DevServer::broadcast(std::string_view event, std::string_view payloadJson) { impl_->broadcast(event, payloadJson); }

}  // namespace tallywise
