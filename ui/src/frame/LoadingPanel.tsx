import type { ScanCount } from './historyModel';

/** Shown while a scan runs, in place of every view; with how far it is once it takes a while. */
export function LoadingPanel({ progress }: { progress: ScanCount | null }) {
  return (
    <div class="panel muted loading-panel" role="status">
      <div>Reading your Claude Code history…</div>
      {progress !== null && (
        <div class="loading-progress">
          {progress.done.toLocaleString('en-US')} of {progress.total.toLocaleString('en-US')} files
        </div>
      )}
    </div>
  );
}
