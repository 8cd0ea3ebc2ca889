/** A failed scan, in place of every view until the next rescan begins. */
export function ErrorPanel({ text }: { text: string }) {
  return <div class="panel error-panel">Could not read Claude Code data: {text}</div>;
}
