// Reading a stream of unknown length (a request body) without ever holding more than a limit.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <string>

#include "result.h"

namespace tallywise {

struct BoundedRead {
  std::string bytes;      // everything the stream held, when `tooLarge` is false
  bool tooLarge = false;  // more than the limit arrived: `bytes` is cut short, the rest unread
};

// Reads `stream` to its end asynchronously and hands `done` the bytes, exactly once: tooLarge
// as soon as more than `limit` bytes have arrived, a failure with the stream's error text.
// Holds at most `limit` + one piece of 64 KiB. Takes its own reference to `stream`. On the
// thread whose thread-default main context runs (the main thread in the app); `done` is
// called there.
void readAtMost(GInputStream* stream, std::size_t limit, std::function<void(Result<BoundedRead>)> done);

}  // namespace tallywise
