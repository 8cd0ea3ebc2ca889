// How paths are compared against the root. (Which directory entries are transcripts is the
// engine's rule: transcript_path.h.)
#pragma once

#include <string_view>

namespace tallywise {

// Whether the canonical `path` is `root` itself or lies below it, compared component by
// component: "/h/projects2/x" does not lie under "/h/projects". Both must be canonical
// (absolute, no "." or ".." components, no trailing separator except for "/"). Any thread.
bool liesUnder(std::string_view path, std::string_view root);

// Whether `path` names `root` or something below it by name alone: the root's own text, then
// components that are neither empty nor "." nor "..". Links below are not looked at: what the
// name cannot do is climb out or take another folder's name (projects2). Any thread.
bool namedBelow(std::string_view path, std::string_view root);

}  // namespace tallywise
