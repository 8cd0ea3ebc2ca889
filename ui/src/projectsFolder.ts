/**
 * The folder the host reads transcripts from, as the user knows it, until the host says which
 * one it uses: ~/.claude/projects, where Claude Code writes them unless CLAUDE_CONFIG_DIR moves
 * them.
 */
export const PROJECTS_FOLDER = '~/.claude/projects';
