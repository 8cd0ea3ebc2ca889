/*
 * Checks that a session counts as an SDK session for the exact entrypoint "sdk-py", while missing,
 * empty, differently cased and other values do not.
 */
#include "sdk_session.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

TEST(SdkSession, OnlyTheSdkEntrypointMarksASession) {
  const struct {
    std::optional<std::string> entrypoint;
    bool sdk;
  } cases[] = {{"sdk-py", true}, {std::nullopt, false}, {"", false},
               {"cli", false},   {"SDK-PY", false},     {"sdk-ts", false}};
  for (const auto& c : cases) {
    SessionSummary s;
    s.entrypoint = c.entrypoint;
    EXPECT_EQ(isSdkSession(s), c.sdk) << c.entrypoint.value_or("(null)");
  }
}

}  // namespace
}  // namespace tallywise
