#include "parse_ahead.h"

#include <chrono>
#include <new>
#include <thread>
#include <utility>

#include "idle_priority.h"
#include "open_transcript.h"
#include "transcript_analysis.h"

namespace tallywise {
namespace {

constexpr std::chrono::seconds kUnclaimedLifetime{60};

std::optional<ParsedTranscript> parseFromDisk(const std::string& root, const TranscriptInfo& entry) {
  const Result<OpenFile> file = openTranscript(root, entry.path);
  if (!file.ok()) return std::nullopt;
  Result<ParsedTranscript> read = parseTranscriptFile(file.value());
  if (!read.ok()) return std::nullopt;
  return std::move(read).value();
}

}  // namespace

ParseAhead::ParseAhead(std::string root, std::vector<TranscriptInfo> entries, std::uint64_t maxBytes, Parse parse)
    : root_(std::move(root)), maxBytes_(maxBytes), parse_(parse ? std::move(parse) : Parse(parseFromDisk)) {
  slots_.reserve(entries.size());
  for (TranscriptInfo& entry : entries) {
    byPath_.emplace(entry.path, slots_.size());
    slots_.push_back(Slot{.entry = std::move(entry), .state = State::pending, .parsed = std::nullopt});
  }
}

std::shared_ptr<ParseAhead> ParseAhead::start(std::string root, std::vector<TranscriptInfo> entries,
                                              std::uint64_t maxBytes, Parse parse) {
  std::shared_ptr<ParseAhead> ahead(new ParseAhead(std::move(root), std::move(entries), maxBytes, std::move(parse)));
  std::thread([ahead] { ahead->run(); }).detach();
  return ahead;
}

void ParseAhead::run() {
  // On a first launch this parse and WebKit's start would otherwise share the cores: the page
  // arrived 80 ms later for it, and asks for the files only after that.
  runOnlyWhenIdle();
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    TranscriptInfo entry;
    {
      const std::lock_guard lock(mutex_);
      Slot& slot = slots_[i];
      if (slot.state != State::pending) continue;
      if (bytes + slot.entry.size > maxBytes_) break;
      bytes += slot.entry.size;
      slot.state = State::parsing;
      entry = slot.entry;
    }
    std::optional<ParsedTranscript> parsed;
    try {
      parsed = parse_(root_, entry);
    } catch (const std::bad_alloc&) {
      // Left to the caller, which fails the file alone if memory is still short.
    }
    const std::lock_guard lock(mutex_);
    // A slot taken meanwhile was parsed by its taker.
    if (slots_[i].state != State::parsing) continue;
    slots_[i].parsed = std::move(parsed);
    slots_[i].state = State::parsed;
  }
  // What was not reached is parsed by whoever asks for it, and what nobody asked for within a
  // minute (the page had a store after all) is let go.
  std::unique_lock lock(mutex_);
  for (Slot& slot : slots_) {
    if (slot.state == State::pending) slot.state = State::gone;
  }
  const auto allTaken = [this] {
    for (const Slot& slot : slots_) {
      if (slot.state != State::gone) return false;
    }
    return true;
  };
  taken_.wait_for(lock, kUnclaimedLifetime, allTaken);
  for (Slot& slot : slots_) {
    slot.state = State::gone;
    slot.parsed.reset();
  }
}

std::optional<ParsedTranscript> ParseAhead::take(const TranscriptInfo& entry) {
  const auto found = byPath_.find(entry.path);
  if (found == byPath_.end()) return std::nullopt;
  const std::lock_guard lock(mutex_);
  Slot& slot = slots_[found->second];
  // Whatever happens now, the slot is done with: a pending one is never parsed ahead, and the
  // parse of one being parsed is dropped when it ends.
  const State was = std::exchange(slot.state, State::gone);
  if (was != State::parsed || slot.entry.size != entry.size || slot.entry.mtimeMs != entry.mtimeMs) {
    slot.parsed.reset();
    taken_.notify_all();
    return std::nullopt;
  }
  std::optional<ParsedTranscript> parsed = std::exchange(slot.parsed, std::nullopt);
  taken_.notify_all();
  return parsed;
}

}  // namespace tallywise
