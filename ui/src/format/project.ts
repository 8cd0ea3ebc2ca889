import type { SessionSummary } from '../records';

/**
 * How a session's project reads: the last two folders of the folder Claude Code worked in
 * ("work/shop"), or, when its lines name none, the name of its project folder.
 */
export function projectLabel(session: Pick<SessionSummary, 'project' | 'cwd'>): string {
  if (!session.cwd) return session.project;
  const folders = session.cwd.split(/[\\/]+/).filter((part) => part !== '');
  return folders.length > 0 ? folders.slice(-2).join('/') : session.project;
}

/**
 * `text` in at most `max` characters, cut in the middle when longer: the end of a name is what
 * tells one worktree or project from the next, so it is kept along with the start.
 */
export function middleCut(text: string, max: number): string {
  const characters = Array.from(text);
  if (characters.length <= max) return text;
  const kept = max - 1;
  const head = Math.ceil(kept / 2);
  return `${characters.slice(0, head).join('')}…${characters.slice(characters.length - (kept - head)).join('')}`;
}
