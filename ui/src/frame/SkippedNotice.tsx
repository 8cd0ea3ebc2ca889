import type { SkippedFile } from '../history/historyScanner';

/** Names the transcripts the last scan left out and why, folded to one line until opened. */
export function SkippedNotice({ skipped }: { skipped: SkippedFile[] }) {
  if (skipped.length === 0) return null;
  const count = skipped.length;
  return (
    <details class="panel skipped-notice">
      <summary>
        {count.toLocaleString('en-US')} {count === 1 ? 'transcript' : 'transcripts'} could not be read
      </summary>
      <ul>
        {skipped.map((file) => (
          <li key={file.path}>
            <span class="skipped-path">{file.path}</span> — <span class="muted">{file.reason}</span>
          </li>
        ))}
      </ul>
    </details>
  );
}
