/**
 * The folder the host reads transcripts from, as the user knows it on this platform: $HOME's
 * .claude/projects, where Claude Code writes them.
 */
export const PROJECTS_FOLDER = '~/.claude/projects';
