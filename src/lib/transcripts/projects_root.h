// Where Claude Code keeps its transcripts, and the platform seam that finds the user's home.
#pragma once

#include <string>

namespace tallywise {

// The separator the transcript paths are joined with on this platform.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether `c` separates path components here: "/" everywhere, "\\" on Windows too.
constexpr bool isPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// The user's home folder: $HOME when set and not empty, else the password database's entry
// for the current user, else "." (the working directory); on Windows the known folder
// FOLDERID_Profile, else ".". Never fails. Any thread.
std::string profileFolder();

// Where Claude Code keeps its transcripts, as Claude Code itself decides: $CLAUDE_CONFIG_DIR +
// "/projects" when that variable is set and not empty (it moves ~/.claude as a whole), else
// profileFolder() + "/.claude/projects". Computed afresh on every call (the commands never
// cache it), neither created nor checked for existence. Any thread.
std::string projectsRoot();

// projectsRoot() as the user reads it: the home folder at its start shown as "~".
std::string displayedProjectsRoot();

}  // namespace tallywise
