#include "loopback_server.h"

#include <libsoup/soup.h>

#include <future>
#include <thread>

namespace tallywise::testing {

struct LoopbackServer::State {
  mutable std::mutex mutex;
  std::map<std::string, Answer> answers;
  std::map<std::string, int> counts;
  std::map<std::string, std::map<std::string, std::string>> headers;  // by path, by lower-case name
  int port = 0;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  void handle(SoupServerMessage* message, const char* path) {
    std::lock_guard lock(mutex);
    ++counts[path];
    std::map<std::string, std::string>& received = headers[path];
    received.clear();
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        +[](const char* name, const char* value, gpointer into) {
          gchar* lower = g_ascii_strdown(name, -1);
          (*static_cast<std::map<std::string, std::string>*>(into))[lower] = value;
          g_free(lower);
        },
        &received);
    const auto found = answers.find(path);
    if (found == answers.end()) return soup_server_message_set_status(message, 404, nullptr);
    const Answer& answer = found->second;
    soup_server_message_set_status(message, answer.status, nullptr);
    SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
    if (!answer.location.empty()) soup_message_headers_replace(response, "Location", answer.location.c_str());
    if (answer.status == 204) return;
    if (answer.statedLength) {
      soup_message_headers_set_content_type(response, answer.contentType.c_str(), nullptr);
      soup_message_headers_set_content_length(response, static_cast<goffset>(*answer.statedLength));
      soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, answer.body.data(),
                               answer.body.size());
      return;
    }
    if (answer.statesLength) {
      soup_server_message_set_response(message, answer.contentType.c_str(), SOUP_MEMORY_COPY, answer.body.data(),
                                       answer.body.size());
      return;
    }
    soup_message_headers_set_content_type(response, answer.contentType.c_str(), nullptr);
    soup_message_headers_set_encoding(response, SOUP_ENCODING_CHUNKED);
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    if (answer.tricklePerByte.count() > 0) return trickle(message, answer);
    soup_message_body_append(body, SOUP_MEMORY_COPY, answer.body.data(), answer.body.size());
    soup_message_body_complete(body);
  }

  // Sends the body a byte at a time on the server's own loop, until it is all out or the
  // client has gone.
  static void trickle(SoupServerMessage* message, const Answer& answer) {
    struct Drip {
      SoupServerMessage* message;
      std::string rest;
      bool finished = false;
    };
    auto* drip = new Drip{SOUP_SERVER_MESSAGE(g_object_ref(message)), answer.body};
    g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                       static_cast<Drip*>(data)->finished = true;
                     }),
                     drip);
    soup_server_message_pause(message);
    GSource* source = g_timeout_source_new(static_cast<guint>((answer.tricklePerByte.count() + 999) / 1000));
    g_source_set_callback(
        source,
        +[](gpointer data) -> gboolean {
          auto* d = static_cast<Drip*>(data);
          if (d->finished) return G_SOURCE_REMOVE;
          SoupMessageBody* body = soup_server_message_get_response_body(d->message);
          if (!d->rest.empty()) {
            soup_message_body_append(body, SOUP_MEMORY_COPY, d->rest.data(), 1);
            d->rest.erase(0, 1);
          }
          if (d->rest.empty()) soup_message_body_complete(body);
          soup_server_message_unpause(d->message);
          return d->rest.empty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        drip,
        +[](gpointer data) {
          auto* d = static_cast<Drip*>(data);
          g_signal_handlers_disconnect_by_data(d->message, d);
          g_object_unref(d->message);
          delete d;
        });
    g_source_attach(source, g_main_context_get_thread_default());
    g_source_unref(source);
  }
};

LoopbackServer::LoopbackServer() : state_(std::make_unique<State>()) {
  std::promise<void> listening;
  state_->thread = std::thread([state = state_.get(), &listening] {
    state->context = g_main_context_new();
    g_main_context_push_thread_default(state->context);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server, nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
          static_cast<State*>(data)->handle(message, path);
        },
        state, nullptr);
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server);
    state->port = uris == nullptr ? 0 : g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    state->loop = g_main_loop_new(state->context, FALSE);
    listening.set_value();
    g_main_loop_run(state->loop);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_loop_unref(state->loop);
    g_main_context_pop_thread_default(state->context);
    g_main_context_unref(state->context);
  });
  listening.get_future().wait();
}

LoopbackServer::~LoopbackServer() {
  g_main_context_invoke(
      state_->context,
      +[](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  state_->thread.join();
}

void LoopbackServer::serve(const std::string& path, Answer answer) {
  std::lock_guard lock(state_->mutex);
  state_->answers[path] = std::move(answer);
}

std::string LoopbackServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

int LoopbackServer::requests(const std::string& path) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->counts.find(path);
  return found == state_->counts.end() ? 0 : found->second;
}

std::optional<std::string> LoopbackServer::lastHeader(const std::string& path, const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  const auto request = state_->headers.find(path);
  if (request == state_->headers.end()) return std::nullopt;
  std::string lower = name;
  for (char& c : lower) c = g_ascii_tolower(c);
  const auto found = request->second.find(lower);
  if (found == request->second.end()) return std::nullopt;
  return found->second;
}

}  // namespace tallywise::testing
