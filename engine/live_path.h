// What the live tracker reads from a transcript's path alone. Paths are split into components
// at every backslash and every forward slash, mixed freely.
#pragma once

#include <string>
#include <string_view>

namespace tallywise {

// True when a folder of the path (any component but the last) is exactly "subagents".
[[nodiscard]] bool isSubagentPath(std::string_view path);

// The project of a transcript: the component two after the first ".claude" that is directly
// followed by "projects", when that is not the file name itself; otherwise the file's folder
// name, or "" when there is none. Empty components are dropped first.
//   C:/Users/me/.claude/projects/C--work-app/0b1c/subagents/agent-7.jsonl -> C--work-app
//   D:/logs/x/y.jsonl -> x
[[nodiscard]] std::string projectFromPath(std::string_view path);

// The last component without a trailing ".jsonl" (letter case counts).
[[nodiscard]] std::string sessionIdFromPath(std::string_view path);

}  // namespace tallywise
