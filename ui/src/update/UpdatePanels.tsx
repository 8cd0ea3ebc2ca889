import type { UpdateModel } from './updateModel';
import './UpdatePanels.css';

/**
 * The offered update with its install button and progress, or the last check's failure; at
 * most one shows, since a failed check offers nothing. The failure of the start-up's own check
 * floats over the page, so it never moves what is under the pointer, until dismissed.
 */
export function UpdatePanels({ update }: { update: UpdateModel }) {
  const status = update.status.value;
  if (status === null) return null;
  if (status.available) {
    return (
      <div class="panel update-banner">
        <span>
          <strong>Tallywise {status.version} is available.</strong>
          {/* Release notes are the maker's text: shown as text, never as markup. */}
          {status.body ? <span class="muted"> {status.body}</span> : null}
        </span>
        {status.installable === false ? (
          <span class="muted">Update it with your package manager.</span>
        ) : update.installing.value ? (
          <span class="muted">Installing… {update.installPercent.value ?? 0}%</span>
        ) : (
          <button onClick={() => void update.install()}>Update &amp; restart</button>
        )}
      </div>
    );
  }
  if (!status.error) return null;
  if (update.unasked.value) {
    return (
      <div class="panel muted update-error update-notice" role="status">
        <span>Update check failed: {status.error}</span>
        <button aria-label="Dismiss" onClick={update.dismiss}>
          ×
        </button>
      </div>
    );
  }
  return <div class="panel muted update-error">Update check failed: {status.error}</div>;
}
