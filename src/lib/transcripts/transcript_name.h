// Which directory entries are transcripts, and how paths are compared against the root.
#pragma once

#include <optional>
#include <string_view>

namespace tallywise {

// The session id (file stem) of an entry named `fileName` when its extension, the part after
// the last dot, is exactly "jsonl" (lower case). A name whose only dot is its first character
// has no extension, so ".jsonl" is not a transcript; neither are "Notes.JSONL" and
// "a.jsonl.bak"; "a.b.jsonl" is session "a.b". Any thread.
std::optional<std::string_view> transcriptStem(std::string_view fileName);

// Whether the canonical `path` is `root` itself or lies below it, compared component by
// component: "/h/projects2/x" does not lie under "/h/projects". Both must be canonical
// (absolute, no "." or ".." components, no trailing separator except for "/"). Any thread.
bool liesUnder(std::string_view path, std::string_view root);

}  // namespace tallywise
