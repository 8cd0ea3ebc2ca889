#include "manifest.h"

#include "rfc3339.h"
#include "semver.h"

namespace tallywise {
namespace {

// The member `name` when it is a text, or nothing.
std::optional<std::string> textMember(const Json& object, std::string_view name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::string quoted(const Json& value) { return toJsonText(value); }

// The object that holds this build's `url` and `signature`.
Result<const Json*> packageEntry(const Json& manifest, std::span<const std::string> platformKeys) {
  const auto platforms = manifest.find("platforms");
  if (platforms == manifest.end()) return &manifest;
  if (!platforms->is_object()) return Failure{std::string(kNoValidReleaseText)};
  for (const std::string& key : platformKeys) {
    if (const auto entry = platforms->find(key); entry != platforms->end()) {
      if (!entry->is_object()) return Failure{std::string(kNoValidReleaseText)};
      return &*entry;
    }
  }
  std::string keys;
  for (const std::string& key : platformKeys) keys += (keys.empty() ? "`" : ", `") + key + "`";
  return Failure{"None of the fallback platforms " + keys + " were found in the response `platforms` object"};
}

}  // namespace

Result<std::optional<UpdateOffer>> readManifest(const Json& manifest, std::string_view currentVersion,
                                                std::span<const std::string> platformKeys) {
  if (!manifest.is_object()) return Failure{std::string(kNoValidReleaseText)};
  const auto versionMember = manifest.contains("version") ? manifest.find("version") : manifest.find("name");
  if (versionMember == manifest.end() || !versionMember->is_string()) return Failure{std::string(kNoValidReleaseText)};
  const std::string version = versionMember->get<std::string>();
  const std::optional<SemVer> offered = parseSemVer(version);
  if (!offered) return Failure{"invalid value for `version`: " + quoted(*versionMember) + " is not a semantic version"};

  std::optional<std::string> date;
  if (const auto pubDate = manifest.find("pub_date"); pubDate != manifest.end()) {
    if (!pubDate->is_string() || !isRfc3339DateTime(pubDate->get_ref<const std::string&>())) {
      return Failure{"invalid value for `pub_date`: " + quoted(*pubDate) + " is not an RFC 3339 date-time"};
    }
    date = pubDate->get<std::string>();
  }

  const std::optional<SemVer> running = parseSemVer(currentVersion);
  if (running && *offered <= *running) return std::optional<UpdateOffer>();

  Result<const Json*> entry = packageEntry(manifest, platformKeys);
  if (!entry.ok()) return Failure{entry.error()};
  std::optional<std::string> url = textMember(*entry.value(), "url");
  if (!url) return Failure{"the `url` field was not set on the updater response"};
  std::optional<std::string> signature = textMember(*entry.value(), "signature");
  if (!signature) return Failure{"the `signature` field was not set on the updater response"};

  return std::optional<UpdateOffer>(UpdateOffer{
      .version = version,
      .date = std::move(date),
      .notes = textMember(manifest, "notes"),
      .url = std::move(*url),
      .signature = std::move(*signature),
      .manifest = manifest,
  });
}

}  // namespace tallywise
