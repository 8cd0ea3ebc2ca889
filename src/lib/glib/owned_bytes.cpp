#include "owned_bytes.h"

#include <utility>

namespace tallywise {

GBytes* bytesOwning(std::string text) {
  auto* owned = new std::string(std::move(text));
  return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                    [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
}

}  // namespace tallywise
