/** Shown on Overview and Sessions when the history holds no session. */
export function EmptyHistoryPanel({ projectsFolder }: { projectsFolder: string }) {
  return (
    <div class="panel empty-history-panel">
      <h2>No Claude Code sessions found</h2>
      <p class="muted">
        Tallywise reads <code>{projectsFolder}</code>. Use Claude Code at least once (in VS Code or a
        terminal) and press ↻.
      </p>
    </div>
  );
}
