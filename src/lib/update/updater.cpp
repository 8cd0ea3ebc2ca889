#include "updater.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "http_get.h"
#include "identity.h"
#include "install_tree.h"
#include "minisign.h"
#include "signed_release.h"

namespace tallywise {
namespace {

// A manifest is a few hundred bytes; anything near this is not one.
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
// The app's tarball is a few MB, so this leaves ample room; the package goes to a file in the
// staging folder as it arrives, never into memory.
constexpr std::uint64_t kMaxPackageBytes = 256ull << 20;
// Progress events: one per whole percent of a stated length, or per this many bytes without one.
constexpr std::uint64_t kProgressStepWithoutLength = 1 << 20;

bool successful(long status) { return status >= 200 && status < 300; }

// Gathers the received chunks into "Progress" events of one whole percent (or one step) each.
class ProgressSteps {
 public:
  explicit ProgressSteps(const ProgressSink& sink) : sink_(sink) {}

  void start(std::optional<std::uint64_t> length) {
    length_ = length;
    Json data = Json::object();
    if (length) data["contentLength"] = *length;
    sink_({{"event", "Started"}, {"data", std::move(data)}});
  }

  void add(std::size_t chunk) {
    received_ += chunk;
    if (step(received_) != step(reported_)) flush();
  }

  void finish() {
    if (received_ != reported_) flush();
    sink_({{"event", "Finished"}});
  }

 private:
  std::uint64_t step(std::uint64_t bytes) const {
    if (!length_ || *length_ == 0) return bytes / kProgressStepWithoutLength;
    return bytes * 100 / *length_;
  }

  void flush() {
    sink_({{"event", "Progress"}, {"data", {{"chunkLength", received_ - reported_}}}});
    reported_ = received_;
  }

  const ProgressSink& sink_;
  std::optional<std::uint64_t> length_;
  std::uint64_t received_ = 0;
  std::uint64_t reported_ = 0;
};

// Writes the whole of `piece` to `fd`.
Result<std::monostate> writeAll(int fd, std::string_view piece) {
  while (!piece.empty()) {
    const ssize_t wrote = write(fd, piece.data(), piece.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return Failure{"the update package cannot be saved: " + std::string(std::strerror(errno))};
    piece.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return std::monostate();
}

struct FileCloser {
  int fd;
  ~FileCloser() { close(fd); }
};

// A GET of `url` as the updater makes them: `accept`ing that type, at most `maxBytes`.
HttpRequest updaterRequest(const UpdateSettings& settings, std::string url, const char* accept, std::uint64_t maxBytes) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = {std::string("Accept: ") + accept};
  request.plainHttpAllowed = settings.plainHttpAllowed;
  request.maxBodyBytes = maxBytes;
  return request;
}

// Downloads the offer's package into `fd`.
Result<std::monostate> download(const UpdateSettings& settings, const UpdateOffer& offer, int fd,
                                const ProgressSink& progress) {
  ProgressSteps steps(progress);
  HttpRequest request = updaterRequest(settings, offer.url, "application/octet-stream", kMaxPackageBytes);
  request.stallBytesPerSecond = settings.stallBytesPerSecond;
  request.stallSeconds = settings.stallSeconds;
  request.onBodyStart = [&](std::optional<std::uint64_t> length) { steps.start(length); };
  request.onBody = [fd](std::string_view piece) { return writeAll(fd, piece); };
  request.onChunk = [&](std::size_t length) { steps.add(length); };
  Result<HttpResponse> answer = httpGet(request);
  if (!answer.ok()) return Failure{"the update download failed: " + answer.error()};
  if (!successful(answer.value().status)) {
    return Failure{"the update download answered HTTP " + std::to_string(answer.value().status) + " (" + offer.url + ")"};
  }
  steps.finish();
  return std::monostate();
}

}  // namespace

Result<std::optional<UpdateOffer>> checkForUpdate(const UpdateSettings& settings) {
  HttpRequest request = updaterRequest(settings, settings.endpoint, "application/json", kMaxManifestBytes);
  request.timeLimit = settings.checkTimeLimit;
  Result<HttpResponse> answer = httpGet(request);
  if (!answer.ok()) return Failure{answer.error()};
  const HttpResponse& response = answer.value();
  if (response.status == 204) return std::optional<UpdateOffer>();
  const Json manifest = parseJsonText(response.body);
  if (!successful(response.status) || manifest.is_discarded()) return Failure{std::string(kNoValidReleaseText)};
  return readManifest(manifest, kVersion, platformKeys());
}

Result<std::monostate> downloadAndInstall(const UpdateSettings& settings, const UpdateOffer& offer,
                                          const ProgressSink& progress) {
  const std::filesystem::path& root = settings.installRoot;
  if (root.empty()) return Failure{"this program has no install folder to update"};
  if (Result<std::monostate> replaceable = checkReplaceable(root); !replaceable.ok()) return replaceable;
  Result<InstallLock> lock = InstallLock::take(root);
  if (!lock.ok()) return Failure{lock.error()};
  Result<StagingFolder> staging = StagingFolder::make(root);
  if (!staging.ok()) return Failure{staging.error()};

  const std::filesystem::path packagePath = staging.value().path() / "package";
  const int fd = open(packagePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Failure{"the update package cannot be saved: " + std::string(std::strerror(errno))};
  const FileCloser closer{fd};
  if (Result<std::monostate> got = download(settings, offer, fd, progress); !got.ok()) return got;

  Result<std::string> trusted = verifyMinisignFile(fd, offer.signature, settings.publicKey);
  if (!trusted.ok()) return Failure{trusted.error()};
  if (Result<std::monostate> release = checkSignedRelease(trusted.value(), offer.version, kVersion, platformKeys());
      !release.ok()) {
    return release;
  }
  Result<std::filesystem::path> top = unpackPackage(fd, staging.value().path());
  if (!top.ok()) return Failure{top.error()};
  if (const std::string recorded = recordedVersion(top.value()); recorded != offer.version) {
    return Failure{"the update package holds version \"" + recorded + "\", not the offered " + offer.version};
  }
  // The old version takes the new one's place in the staging folder, which goes with it.
  return swapIn(top.value(), root);
}

}  // namespace tallywise
