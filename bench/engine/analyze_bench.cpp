// tallywise-bench-engine DIR: analysis throughput (parse + assemble + summarise, the history
// scan's work per file) over every *.jsonl below DIR, on one thread. Files are read into memory
// first; only the analysis is timed. Prints the best of three passes in MB/s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_catalog.h"
#include "session_summary.h"
#include "transcript_parser.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tallywise-bench-engine DIR\n");
    return 2;
  }
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1], error)) {
    if (entry.path().extension() != ".jsonl") continue;
    std::ostringstream text;
    text << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    texts.push_back(text.str());
    bytes += texts.back().size();
  }
  if (error || texts.empty()) {
    std::fprintf(stderr, "%s: no transcripts\n", argv[1]);
    return 2;
  }
  const tallywise::ModelList models = tallywise::builtInCatalog();
  double best = 1e300;
  double checksum = 0;
  for (int pass = 0; pass < 3; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : texts) {
      const tallywise::SessionSummary s = tallywise::summarizeTranscript(
          {}, tallywise::parseTranscript(text), models, tallywise::CoachConfig{});
      checksum += s.totalTokens;
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("native: %zu files, %.1f MB, %.3f s, %.0f MB/s (checksum %.0f)\n", texts.size(),
              static_cast<double>(bytes) / 1e6, best, static_cast<double>(bytes) / 1e6 / best,
              checksum / 3);
  return 0;
}
