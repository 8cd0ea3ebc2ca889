// The block scanner of JSON strings against a byte-at-a-time reading of the same grammar: the
// same end, the same contents, the same "has escapes", the same refusals, over strings dense
// with backslash runs, quotes, \u escapes and control characters at every offset of a block,
// and over every string of the real transcripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "json_lex.h"
#include "string_blocks.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;

// The grammar one byte at a time: what the block scanner must agree with.
const char* referenceScan(const char* p, const char* end, json::RawString& out) {
  out.begin = p;
  out.escaped = false;
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      out.end = p;
      return p + 1;
    }
    if (c < 0x20) return nullptr;
    if (c != '\\') {
      ++p;
      continue;
    }
    if (end - p < 2) return nullptr;
    const std::string_view letters = "\"\\/bfnrt";
    if (letters.find(p[1]) != std::string_view::npos) {
      p += 2;
    } else if (p[1] == 'u' && end - p >= 6 && json::isHex(p[2]) && json::isHex(p[3]) && json::isHex(p[4]) &&
               json::isHex(p[5])) {
      p += 6;
    } else {
      return nullptr;
    }
    out.escaped = true;
  }
  return nullptr;
}

std::string differenceWith(json::BlockRunScanner scanner, const std::string& text, std::size_t at) {
  const char* begin = text.data() + at;
  const char* end = text.data() + text.size();
  json::RawString expected;
  json::RawString found;
  const char* wanted = referenceScan(begin, end, expected);
  const char* got = json::scanString(begin, end, found, scanner);
  const bool same = wanted == got && (wanted == nullptr || (expected.end == found.end && expected.escaped == found.escaped));
  if (same) return "";
  std::ostringstream why;
  why << "at " << at << " of a text of " << text.size() << " bytes: expected "
      << (wanted ? std::to_string(wanted - text.data()) : "refusal") << ", got "
      << (got ? std::to_string(got - text.data()) : "refusal");
  return why.str();
}

// Every scanner of long strings this processor runs.
std::vector<json::BlockRunScanner> blockRunScanners() {
  std::vector<json::BlockRunScanner> scanners{json::scanBlockRun};
#if TALLYWISE_AVX2_STRINGS
  if (json::hasAvx2()) scanners.push_back(json::scanBlockRunAvx2);
#endif
  return scanners;
}

// The reference and the block scanner (with each scanner of long strings) from `at` in `text`;
// a failure message naming where they differ, or "".
std::string difference(const std::string& text, std::size_t at) {
  static const std::vector<json::BlockRunScanner> scanners = blockRunScanners();
  for (std::size_t kernel = 0; kernel < scanners.size(); ++kernel) {
    std::string why = differenceWith(scanners[kernel], text, at);
    if (!why.empty()) return "scanner " + std::to_string(kernel) + ": " + why;
  }
  return "";
}

TEST(StringScan, AgreesWithTheGrammarOnTextsDenseWithEscapes) {
  // Texts made of pieces weighted toward what trips block scanning: runs of backslashes and
  // \u escapes. What ends a string (a quote, a control character, a broken escape) comes at a
  // rate drawn per text, from every few pieces to every few hundred, so that strings end in
  // their first block as well as several blocks later.
  const std::vector<std::string> plain = {"a", "z", " ", "0", "F", "\xc3\xa9", "\\n", "\\t", "\\/", "\\\"",
                                          "\\\\", "\\\\\\\\", "\\\\\\\"", "\\u00e9", "\\uD83D"};
  const std::vector<std::string> enders = {"\"", "\"", "\"", "\x01", "\x1f", "\\x", "\\u00", "\\"};
  std::mt19937 random(20261218);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t size = random() % 400;
    const unsigned enderEvery = 2 + random() % 300;
    std::string text;
    while (text.size() < size) {
      text += random() % enderEvery == 0 ? enders[random() % enders.size()] : plain[random() % plain.size()];
    }
    const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    const std::string why = difference(text, at);
    ASSERT_EQ(why, "") << "text: " << ::testing::PrintToString(text);
  }
}

TEST(StringScan, AgreesWithTheGrammarAtEveryBlockOffset) {
  // A backslash run of every length at every offset around the first blocks' ends. The
  // inline lanes hand a string on at the lane of its first backslash, so the block ends a run
  // may straddle fall at 64 bytes past any lane.
  for (std::size_t run = 1; run <= 5; ++run) {
    for (std::size_t offset = 40; offset <= 136; ++offset) {
      for (const char* rest : {"\"tail\"", "n\"", "u00e9\"", "u00\"", "q\"", "\x01\""}) {
        const std::string text = std::string(offset, 'a') + std::string(run, '\\') + rest + std::string(70, 'b');
        const std::string why = difference(text, 0);
        ASSERT_EQ(why, "") << "run " << run << " at " << offset << " before " << ::testing::PrintToString(rest);
      }
    }
  }
}

TEST(StringScan, AgreesWithTheGrammarOnEveryByteAfterABackslash) {
  // The letters an escape may use are told apart by lookup in the wider lanes: every byte, in
  // the first and the second half of the block a scanner of long strings takes the string on
  // at.
  for (int byte = 0; byte < 256; ++byte) {
    for (const std::size_t offset : {3, 40, 70, 100}) {
      const std::string text =
          std::string(offset, 'a') + '\\' + static_cast<char>(byte) + "0041\"" + std::string(70, 'b');
      const std::string why = difference(text, 0);
      ASSERT_EQ(why, "") << "byte " << byte << " at " << offset;
    }
  }
}

TEST(StringScan, AgreesWithTheGrammarOnTheRealTranscripts) {
  const fs::path real = TALLYWISE_REAL_FIXTURES;
  if (!fs::is_directory(real)) GTEST_SKIP() << "no real transcripts on this machine";
  std::size_t strings = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(real)) {
    if (entry.path().extension() != ".jsonl") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    for (std::string line; std::getline(file, line);) {
      // Every quote starts a scan: inside strings as well as at their starts.
      for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
        const std::string why = difference(line, at + 1);
        ASSERT_EQ(why, "") << entry.path();
        ++strings;
      }
    }
  }
  EXPECT_GT(strings, 100000u);
}

}  // namespace
}  // namespace tallywise
