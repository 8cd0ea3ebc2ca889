/*
 * Matches a session's whole entrypoint, case included, against a short list, so a longer name that
 * merely starts with an entry does not count.
 */
#include "sdk_session.h"

#include <algorithm>
#include <string_view>

namespace tallywise {

namespace {
constexpr std::string_view kSdkEntrypoints[] = {"sdk-py"};
}  // namespace

bool isSdkSession(const SessionSummary& session) {
  const std::string_view entrypoint =
      session.entrypoint ? std::string_view(*session.entrypoint) : std::string_view();
  return std::find(std::begin(kSdkEntrypoints), std::end(kSdkEntrypoints), entrypoint) !=
         std::end(kSdkEntrypoints);
}

}  // namespace tallywise
