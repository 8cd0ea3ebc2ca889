// tallywise-bench-corpus DIR MB [--one] [--code]: writes a generated corpus of about MB megabytes
// into DIR (one folder per project, sessions of 1 to 40 MB, and one of 300 MB to check the page's
// memory), or with --one a single session of MB megabytes; with --code the tool outputs are
// code and logs, dense with escapes. Keep DIR outside the repository:
// the corpus is never committed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "corpus.h"

int main(int argc, char** argv) {
  bool one = false;
  auto text = tallywise::bench::Text::prose;
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--one") {
      one = true;
    } else if (flag == "--code") {
      text = tallywise::bench::Text::code;
    } else {
      argc = 0;
    }
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: tallywise-bench-corpus DIR MB [--one] [--code]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::size_t total = std::strtoull(argv[2], nullptr, 10) << 20;
  std::error_code error;
  std::filesystem::create_directories(dir / "-home-dev-projects-app", error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
    return 2;
  }
  std::size_t written = 0;
  std::uint32_t variant = 1;
  std::string session;
  while (written < total) {
    // One large session first, then sessions of 1 to 40 MB.
    const std::size_t size = one ? total
                             : variant == 1 && total >= (400u << 20) ? 300u << 20
                                                                     : (1u + variant * 7919u % 40u) << 20;
    session.clear();
    tallywise::bench::appendSession(session, size, variant, text);
    char name[64];
    std::snprintf(name, sizeof name, "session-%04u.jsonl", variant);
    std::ofstream(dir / "-home-dev-projects-app" / name, std::ios::binary).write(session.data(), static_cast<std::streamsize>(session.size()));
    written += session.size();
    ++variant;
    if (one) break;
  }
  std::printf("%zu MB in %u files under %s\n", written >> 20, variant - 1, argv[1]);
  return 0;
}
