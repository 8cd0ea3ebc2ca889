#include "page_scheme.h"

#include <string>
#include <utility>
#include <vector>

#include "assets.h"
#include "bounded_read.h"
#include "ipc.h"
#include "owned_bytes.h"

namespace tallywise {
namespace {

constexpr char kScheme[] = "tallywise";
constexpr char kHost[] = "app";

// Finishes `request` with `body` (consumed) and any extra headers. Main thread.
void finish(WebKitURISchemeRequest* request, int status, const char* mime, GBytes* body) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime);
  // The type goes in the headers too: a fetch() response takes its MIME type from them, and
  // WebAssembly's streaming compilation accepts nothing but application/wasm.
  SoupMessageHeaders* all = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(all, "Content-Type", mime);
  webkit_uri_scheme_response_set_http_headers(response, all);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

void refuse(WebKitURISchemeRequest* request, int status, std::string text) {
  finish(request, status, "text/plain; charset=utf-8", bytesOwning(std::move(text)));
}

void runCommand(WebKitURISchemeRequest* request, const CommandTable& commands, std::string_view name,
                std::string_view body) {
  g_object_ref(request);
  invokeIpc(commands, name, body, [request](IpcReply reply) {
    finish(request, reply.status, reply.contentType.c_str(), bytesOwning(std::move(reply.body)));
    g_object_unref(request);
  });
}

void receiveCommand(WebKitURISchemeRequest* request, const CommandTable& commands, std::string_view name) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (body == nullptr) return runCommand(request, commands, name, {});
  g_object_ref(request);
  const std::size_t limit = commands.maxBodyBytes(name);
  readAtMost(body, limit, [request, &commands, limit, name = std::string(name)](Result<BoundedRead> read) {
    if (!read.ok()) {
      refuse(request, 400, "could not read the request: " + read.error());
    } else if (read.value().tooLarge) {
      IpcReply tooLarge = ipcBodyTooLarge(limit);
      finish(request, tooLarge.status, tooLarge.contentType.c_str(), bytesOwning(std::move(tooLarge.body)));
    } else {
      runCommand(request, commands, name, read.value().bytes);
    }
    g_object_unref(request);
  });
  g_object_unref(body);
}

void handleRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto& commands = *static_cast<const CommandTable*>(data);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr || g_strcmp0(g_uri_get_host(uri), kHost) != 0) {
    refuse(request, 403, "unknown host");
  } else if (const auto name = ipcCommandName(g_uri_get_path(uri))) {
    if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") != 0) {
      refuse(request, 405, "commands are sent with POST");
    } else {
      receiveCommand(request, commands, *name);
    }
  } else if (const auto asset = findAsset(g_uri_get_path(uri))) {
    std::string mime(asset->mime);
    finish(request, 200, mime.c_str(), g_bytes_new_static(asset->bytes.data(), asset->bytes.size()));
  } else {
    refuse(request, 404, "not found");
  }
  if (uri != nullptr) g_uri_unref(uri);
}

}  // namespace

void registerPageScheme(WebKitWebContext* context, const CommandTable& commands) {
  webkit_web_context_register_uri_scheme(context, kScheme, handleRequest, const_cast<CommandTable*>(&commands), nullptr);
}

}  // namespace tallywise
