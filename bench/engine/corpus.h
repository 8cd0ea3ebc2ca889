// A generated transcript corpus in the shape of real Claude Code sessions: prompts, responses
// written one line per content block with a repeated message id, long tool results (with the
// toolUseResult copy), hook progress lines, subagent side chains, snapshots and compactions.
// Byte shares follow real transcripts: about 60% tool results, 22% progress, 15% assistant.
#pragma once

#include <cstdint>
#include <string>

namespace tallywise::bench {

// Appends one session of roughly `bytes` bytes of JSON Lines to out.
void appendSession(std::string& out, std::size_t bytes, std::uint32_t variant);

}  // namespace tallywise::bench
