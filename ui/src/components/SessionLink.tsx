import type { SessionSummary } from '../records';
import { projectLabel } from '../format/project';
import { sessionWhen } from '../format/sessionTime';

/** A session as a link to its detail: when it was, and its project. */
export function SessionLink({ session, now, open }: { session: SessionSummary; now: number; open(path: string): void }) {
  return (
    <button class="link-button" onClick={() => open(session.path)}>
      {sessionWhen(session, now)} · {projectLabel(session)}
    </button>
  );
}
