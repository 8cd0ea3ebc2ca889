#include "bounded_read.h"

#include <algorithm>
#include <utility>

namespace tallywise {
namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;

struct PendingRead {
  GInputStream* stream;
  std::size_t limit;
  std::function<void(Result<BoundedRead>)> done;
  BoundedRead read;
};

void finish(PendingRead* pending, Result<BoundedRead> outcome) {
  pending->done(std::move(outcome));
  g_object_unref(pending->stream);
  delete pending;
}

void readPiece(PendingRead* pending);

void onPiece(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingRead*>(data);
  GError* error = nullptr;
  GBytes* piece = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (piece == nullptr) {
    Failure failure{error->message};
    g_error_free(error);
    return finish(pending, std::move(failure));
  }
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(piece, &size));
  pending->read.bytes.append(bytes, size);
  g_bytes_unref(piece);
  if (size == 0) return finish(pending, std::move(pending->read));
  if (pending->read.bytes.size() > pending->limit) {
    pending->read.tooLarge = true;
    return finish(pending, std::move(pending->read));
  }
  readPiece(pending);
}

void readPiece(PendingRead* pending) {
  // One byte past the limit is enough to know the stream is too long.
  const std::size_t wanted = std::min(kPieceBytes, pending->limit + 1 - pending->read.bytes.size());
  g_input_stream_read_bytes_async(pending->stream, wanted, G_PRIORITY_DEFAULT, nullptr, onPiece, pending);
}

}  // namespace

void readAtMost(GInputStream* stream, std::size_t limit, std::function<void(Result<BoundedRead>)> done) {
  readPiece(new PendingRead{G_INPUT_STREAM(g_object_ref(stream)), limit, std::move(done), {}});
}

}  // namespace tallywise
