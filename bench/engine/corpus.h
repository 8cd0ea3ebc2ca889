// A generated transcript corpus in the shape of real Claude Code sessions: prompts, responses
// written one line per content block with a repeated message id, long tool results (with the
// toolUseResult copy), hook progress lines, subagent side chains, snapshots and compactions.
// Byte shares follow real transcripts: about 60% tool results, 22% progress, 15% assistant.
#pragma once

#include <cstdint>
#include <string>

namespace tallywise::bench {

// What the tool outputs hold: prose as most sessions have it (about 1.7% of the file's bytes are
// backslashes, as in real transcripts), or code and logs, dense with line breaks, quotes and
// backslashes (about 12%, as code-heavy sessions have it).
enum class Text { prose, code };

// Appends one session of roughly `bytes` bytes of JSON Lines to out.
void appendSession(std::string& out, std::size_t bytes, std::uint32_t variant, Text text = Text::prose);

}  // namespace tallywise::bench
