#include "updater.h"

#include "http_get.h"
#include "identity.h"
#include "install_tree.h"
#include "minisign.h"

namespace tallywise {
namespace {

// A manifest is a few hundred bytes; anything near this is not one.
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
// The package is held in memory from download to unpacking (the signature covers exactly the
// bytes received); the app's tarball is a few MB, so this leaves ample room.
constexpr std::uint64_t kMaxPackageBytes = 256ull << 20;

bool successful(long status) { return status >= 200 && status < 300; }

}  // namespace

Result<std::optional<UpdateOffer>> checkForUpdate(const UpdateSettings& settings) {
  HttpRequest request;
  request.url = settings.endpoint;
  request.headers = {"Accept: application/json"};
  request.plainHttpAllowed = settings.plainHttpAllowed;
  request.maxBodyBytes = kMaxManifestBytes;
  Result<HttpResponse> answer = httpGet(request);
  if (!answer.ok()) return Failure{answer.error()};
  const HttpResponse& response = answer.value();
  if (response.status == 204) return std::optional<UpdateOffer>();
  const Json manifest = Json::parse(response.body, nullptr, false);
  if (!successful(response.status) || manifest.is_discarded()) return Failure{std::string(kNoValidReleaseText)};
  return readManifest(manifest, kVersion, platformKeys());
}

Result<std::monostate> downloadAndInstall(const UpdateSettings& settings, const UpdateOffer& offer,
                                          const ProgressSink& progress) {
  if (settings.installRoot.empty()) return Failure{"this program has no install folder to update"};
  if (Result<std::monostate> replaceable = checkReplaceable(settings.installRoot); !replaceable.ok()) {
    return replaceable;
  }

  HttpRequest request;
  request.url = offer.url;
  request.headers = {"Accept: application/octet-stream"};
  request.plainHttpAllowed = settings.plainHttpAllowed;
  request.maxBodyBytes = kMaxPackageBytes;
  request.onBodyStart = [&](std::optional<std::uint64_t> length) {
    Json data = Json::object();
    if (length) data["contentLength"] = *length;
    progress({{"event", "Started"}, {"data", std::move(data)}});
  };
  request.onChunk = [&](std::size_t length) { progress({{"event", "Progress"}, {"data", {{"chunkLength", length}}}}); };
  Result<HttpResponse> answer = httpGet(request);
  if (!answer.ok()) return Failure{answer.error()};
  if (!successful(answer.value().status)) {
    return Failure{"the update download answered HTTP " + std::to_string(answer.value().status) + " (" + offer.url + ")"};
  }
  progress({{"event", "Finished"}});

  const std::string& package = answer.value().body;
  if (Result<std::monostate> verified = verifyMinisign(package, offer.signature, settings.publicKey); !verified.ok()) {
    return verified;
  }
  Result<StagedTree> staged = unpackBeside(package, settings.installRoot);
  if (!staged.ok()) return Failure{staged.error()};
  return swapIn(staged.value(), settings.installRoot);
}

}  // namespace tallywise
