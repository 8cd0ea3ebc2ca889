// A request body is read whole up to the limit and refused one byte past it, without holding
// the rest.
#include "bounded_read.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tallywise {
namespace {

constexpr std::size_t kLimit = 1 << 20;

Result<BoundedRead> readAll(GInputStream* stream) {
  std::optional<Result<BoundedRead>> outcome;
  readAtMost(stream, kLimit, [&](Result<BoundedRead> read) { outcome.emplace(std::move(read)); });
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!outcome && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(outcome.has_value());
  return outcome.value_or(Failure{"no answer"});
}

TEST(BoundedRead, TakesBodiesUpToTheLimitAndRefusesLongerOnes) {
  struct Case {
    std::size_t size;
    bool tooLarge;
  };
  for (const Case& c : {Case{0, false}, Case{1000, false}, Case{kLimit, false}, Case{kLimit + 1, true},
                        Case{2 * kLimit, true}}) {
    std::string body(c.size, 'x');
    for (std::size_t i = 0; i < body.size(); i += 4099) body[i] = static_cast<char>('a' + i % 26);
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    const Result<BoundedRead> read = readAll(stream);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    ASSERT_TRUE(read.ok()) << c.size;
    EXPECT_EQ(read.value().tooLarge, c.tooLarge) << c.size;
    if (c.tooLarge) {
      EXPECT_LE(read.value().bytes.size(), kLimit + 64 * 1024) << c.size;
    } else {
      EXPECT_EQ(read.value().bytes, body) << c.size;
    }
  }
}

TEST(BoundedRead, HandsOnTheStreamsError) {
  GInputStream* stream = g_memory_input_stream_new();
  g_input_stream_close(stream, nullptr, nullptr);
  const Result<BoundedRead> read = readAll(stream);
  g_object_unref(stream);
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("closed"), std::string::npos) << read.error();
}

}  // namespace
}  // namespace tallywise
