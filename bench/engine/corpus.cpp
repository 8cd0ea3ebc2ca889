#include "corpus.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "json_writer.h"

namespace tallywise::bench {

namespace {

constexpr const char* kWords[] = {
    "the",    "export", "report", "column", "stream",  "file",  "rows",   "value", "cache",
    "return", "import", "const",  "async",  "await",   "error", "result", "test",  "build",
    "config", "path",   "index",  "token",  "session", "parse", "write",  "read",  "fixture",
    "élan",   "naïve",  "中文",   "データ", "😀",      "→",     "—"};

class Session {
 public:
  Session(std::string& out, std::uint32_t variant, Text text) : out_(out), rng_(variant), code_(text == Text::code) {
    char id[40];
    std::snprintf(id, sizeof id, "%08x-4c1e-4a55-9d3c-%012x", static_cast<unsigned>(rng_()),
                  static_cast<unsigned>(rng_()));
    sessionId_ = id;
  }

  void write(std::size_t bytes) {
    const std::size_t end = out_.size() + bytes;
    snapshot();
    while (out_.size() < end) {
      prompt();
      const int calls = 1 + pick(12);
      for (int c = 0; c < calls && out_.size() < end; ++c) {
        const bool subagent = pick(10) == 0;
        assistantCall(false, subagent ? 2 : 1 + pick(3));
        for (int h = pick(6); h > 0; --h) progress();
        toolResult(false);
        if (subagent) sideChain();
      }
      if (pick(25) == 0) compaction();
      clock_ += 60'000 + pick(900'000);  // idle time before the next prompt
    }
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  // Sizes spread over orders of magnitude, as tool outputs are.
  std::size_t logSize(double lo, double hi) {
    std::uniform_real_distribution<double> d(std::log(lo), std::log(hi));
    return static_cast<std::size_t>(std::exp(d(rng_)));
  }

  std::string words(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
      text += kWords[pick(std::size(kWords))];
      if (code_) {
        // Source and logs: a line break, a quote, a backslash or a tab after every word.
        const int sep = pick(8);
        text += sep < 4 ? "\n" : sep == 4 ? "\"" : sep == 5 ? "\\" : sep == 6 ? "\t" : "\n\t";
      } else {
        const int sep = pick(20);
        text += sep == 0 ? "\n" : sep == 1 ? "\t" : sep == 2 ? "\"" : " ";
      }
    }
    return text;
  }

  std::string id(const char* prefix) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%08x%08x%08x", prefix, static_cast<unsigned>(rng_()),
                  static_cast<unsigned>(rng_()), static_cast<unsigned>(rng_()));
    return buf;
  }

  std::string timestamp() {
    clock_ += 200 + pick(8000);
    const std::int64_t s = clock_ / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "2025-09-%02dT%02d:%02d:%02d.%03dZ",
                  static_cast<int>(1 + s / 86400 % 28), static_cast<int>(s / 3600 % 24),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60),
                  static_cast<int>(clock_ % 1000));
    return buf;
  }

  // The members every conversation line starts with.
  void head(bool sidechain) {
    out_ += "{\"parentUuid\":\"" + id("") + "\",\"isSidechain\":";
    out_ += sidechain ? "true" : "false";
    out_ += ",\"userType\":\"external\",\"cwd\":\"/home/dev/projects/app\",\"sessionId\":\"" +
            sessionId_ + "\",\"version\":\"2.1.40\",\"gitBranch\":\"main\",";
  }

  void tail() {
    out_ += ",\"uuid\":\"" + id("") + "\",\"timestamp\":\"" + timestamp() + "\"}\n";
  }

  void prompt() {
    head(false);
    out_ += "\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":";
    appendJsonString(out_, words(logSize(20, pick(50) == 0 ? 40'000 : 2'000)));
    out_ += "}";
    tail();
  }

  void usage(int output) {
    const int read = 10'000 + pick(150'000);
    const int write = pick(4) == 0 ? pick(30'000) : pick(2'000);
    out_ += ",\"usage\":{\"input_tokens\":" + std::to_string(1 + pick(10)) +
            ",\"cache_creation_input_tokens\":" + std::to_string(write) +
            ",\"cache_read_input_tokens\":" + std::to_string(read) +
            ",\"cache_creation\":{\"ephemeral_5m_input_tokens\":0,\"ephemeral_1h_input_tokens\":" +
            std::to_string(write) + "},\"output_tokens\":" + std::to_string(output) +
            ",\"service_tier\":\"standard\"}}";
  }

  // One API response, one line per content block, each repeating the id and the usage.
  void assistantCall(bool sidechain, int blocks) {
    const std::string messageId = id("msg_01");
    const std::string model = sidechain ? "claude-haiku-4-5-20251001" : "claude-opus-4-6";
    int output = 1 + pick(20);
    for (int b = 0; b < blocks; ++b) {
      head(sidechain);
      out_ += "\"message\":{\"model\":\"" + model + "\",\"id\":\"" + messageId +
              "\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[";
      const bool last = b == blocks - 1;
      if (b == 0 && blocks > 1) {
        out_ += "{\"type\":\"thinking\",\"thinking\":";
        appendJsonString(out_, words(logSize(100, 4'000)));
        out_ += ",\"signature\":\"" + std::string(logSize(200, 2'000), 'E') + "\"}";
      } else if (!last) {
        out_ += "{\"type\":\"text\",\"text\":";
        appendJsonString(out_, words(logSize(20, 1'500)));
        out_ += "}";
      } else {
        out_ += "{\"type\":\"tool_use\",\"id\":\"" + id("toolu_") +
                "\",\"name\":\"Bash\",\"input\":{\"command\":";
        appendJsonString(out_, words(logSize(20, 600)));
        out_ += ",\"description\":\"Run the tests\"}}";
      }
      if (last) output += pick(2'000);
      out_ += "],\"stop_reason\":null,\"stop_sequence\":null";
      usage(output);
      out_ += ",\"requestId\":\"" + id("req_") + "\",\"type\":\"assistant\"";
      tail();
    }
  }

  void toolResult(bool sidechain) {
    const std::string output = words(logSize(80, pick(15) == 0 ? 200'000 : 12'000));
    head(sidechain);
    out_ += "\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"" +
            id("toolu_") + "\",\"type\":\"tool_result\",\"content\":";
    appendJsonString(out_, output);
    out_ += ",\"is_error\":false}]},\"toolUseResult\":{\"stdout\":";
    appendJsonString(out_, output);
    out_ += ",\"stderr\":\"\",\"interrupted\":false,\"isImage\":false}";
    tail();
  }

  // Hook notices, and the running output of a long command.
  void progress() {
    head(false);
    out_ += "\"type\":\"progress\",\"data\":";
    if (pick(3) == 0) {
      const std::string output = words(logSize(100, 6'000));
      out_ += "{\"type\":\"bash_progress\",\"output\":";
      appendJsonString(out_, output);
      out_ += ",\"fullOutput\":";
      appendJsonString(out_, output);
      out_ += ",\"elapsedTimeSeconds\":" + std::to_string(pick(300)) + ",\"totalLines\":" +
              std::to_string(pick(2000)) + "}";
    } else {
      out_ += "{\"type\":\"hook_progress\",\"hookEvent\":\"PostToolUse\",\"hookName\":"
              "\"PostToolUse:Bash\",\"command\":\"callback\"}";
    }
    out_ += ",\"parentToolUseID\":\"" + id("toolu_") + "\",\"toolUseID\":\"" + id("toolu_") + "\"";
    tail();
  }

  void sideChain() {
    head(true);
    out_ += "\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":";
    appendJsonString(out_, words(logSize(50, 1'000)));
    out_ += "}";
    tail();
    for (int c = 1 + pick(4); c > 0; --c) {
      assistantCall(true, 1 + pick(2));
      toolResult(true);
    }
  }

  void snapshot() {
    out_ += "{\"type\":\"file-history-snapshot\",\"messageId\":\"" + id("") +
            "\",\"snapshot\":{\"messageId\":\"" + id("") +
            "\",\"trackedFileBackups\":{},\"timestamp\":\"" + timestamp() +
            "\"},\"isSnapshotUpdate\":false}\n";
  }

  void compaction() {
    head(false);
    out_ += "\"type\":\"system\",\"subtype\":\"compact_boundary\",\"content\":\"Conversation "
            "compacted\",\"compactMetadata\":{\"trigger\":\"auto\",\"preTokens\":160000}";
    tail();
    head(false);
    out_ += "\"type\":\"user\",\"isCompactSummary\":true,\"message\":{\"role\":\"user\","
            "\"content\":";
    appendJsonString(out_, words(logSize(2'000, 12'000)));
    out_ += "}";
    tail();
  }

  std::string& out_;
  std::mt19937 rng_;
  bool code_;
  std::string sessionId_;
  std::int64_t clock_ = 1'756'000'000'000;
};

}  // namespace

void appendSession(std::string& out, std::size_t bytes, std::uint32_t variant, Text text) {
  Session(out, variant, text).write(bytes);
}

}  // namespace tallywise::bench
