/** Shown while a scan runs, in place of every view. */
export function LoadingPanel() {
  return <div class="panel muted loading-panel">Reading your Claude Code history…</div>;
}
