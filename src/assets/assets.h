// The page's files, compiled into the executable at build time (see cmake/gen_assets.cmake).
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tallywise {

struct Asset {
  std::string_view path;  // request path, e.g. "/index.html"
  std::string_view mime;  // Content-Type to serve it with
  std::span<const unsigned char> bytes;
};

// The asset served at `path` (exact match, leading slash included), or nothing. Any thread.
std::optional<Asset> findAsset(std::string_view path);

}  // namespace tallywise
