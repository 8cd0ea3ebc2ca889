// The updater's two operations, each run to completion on the calling (worker) thread.
#pragma once

#include <functional>
#include <optional>
#include <variant>

#include "json.h"
#include "manifest.h"
#include "result.h"
#include "update_settings.h"

namespace tallywise {

// GETs the endpoint (Accept: application/json) and reads its manifest against the running
// version: nothing for 204 No Content or no newer version, the offer otherwise. Network
// failures carry libcurl's text; any other status than 2xx, or a body that is no JSON, is
// "Could not fetch a valid release JSON from the remote".
Result<std::optional<UpdateOffer>> checkForUpdate(const UpdateSettings& settings);

// Receives the download's progress events, each {"event", "data"}: "Started" with
// `contentLength` when the server states it, "Progress" with `chunkLength` per received chunk,
// "Finished" after the last chunk. Called on the downloading thread.
using ProgressSink = std::function<void(Json event)>;

// Installs `offer` into the settings' install tree: checks first that the tree may be
// replaced, then downloads the package (Accept: application/octet-stream), verifies its
// minisign signature against the settings' public key, unpacks it beside the tree and swaps it
// in. Any failure leaves the install tree exactly as it was.
Result<std::monostate> downloadAndInstall(const UpdateSettings& settings, const UpdateOffer& offer,
                                          const ProgressSink& progress);

}  // namespace tallywise
