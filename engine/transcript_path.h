// What a transcript's path says about it: its session id and project, whether it is a
// subagent's, and which file names the listing takes for transcripts. The one home of these
// rules for the listing, the live tracker and the tools. Paths are split into components at
// every backslash and every forward slash, mixed freely.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallywise {

// The session id of a listed entry named `fileName`: its stem, when its extension (the part
// after the last dot) is exactly "jsonl" in lower case; nullopt for any other name. A name
// whose only dot is its first character has no extension, so ".jsonl" is not a transcript;
// neither are "Notes.JSONL" and "a.jsonl.bak"; "a.b.jsonl" is session "a.b".
[[nodiscard]] std::optional<std::string_view> transcriptStem(std::string_view fileName);

// The last component without a trailing ".jsonl" (letter case counts); for the names the
// listing takes, their stem.
[[nodiscard]] std::string sessionIdFromPath(std::string_view path);

// The project of a transcript: the component two after the first ".claude" that is directly
// followed by "projects", when that is not the file name itself; otherwise, for a subagent's
// transcript, the folder above its session's folder, and for any other the file's folder name,
// or "" when there is none. Empty components are dropped first.
//   C:/Users/me/.claude/projects/C--work-app/0b1c/subagents/agent-7.jsonl -> C--work-app
//   D:/logs/x/y.jsonl -> x
//   D:/logs/x/0b1c/subagents/agent-7.jsonl -> x
[[nodiscard]] std::string projectFromPath(std::string_view path);

// True when a folder of the path (any component but the last) is exactly "subagents".
[[nodiscard]] bool isSubagentPath(std::string_view path);

// The session a subagent's transcript belongs to, in the same project folder:
// - <project>/<sessionId>/subagents/**/<name>.jsonl (Claude Code 2.1 on): <sessionId>, the
//   folder right above the first "subagents" folder;
// - <project>/agent-*.jsonl (earlier versions): `lineSessionId`, the first sessionId its lines
//   carry, unless it is missing, empty or the file's own stem;
// nullopt for every other transcript, a session's own.
[[nodiscard]] std::optional<std::string> subagentParent(
    std::string_view path, const std::optional<std::string>& lineSessionId);

}  // namespace tallywise
