import { useEffect, useState } from 'preact/hooks';
import { appVersion as askVersion } from '../host';
import type { UpdateStatus } from '../update/updateStatus';

/** What a manual check says, the first that applies. */
function checkResultText(status: UpdateStatus, version: string): string {
  if (status.available) return `Tallywise ${status.version} is available — use the banner above to install it.`;
  if (status.error) return `Update check failed: ${status.error}`;
  return version ? `You're up to date (v${version}).` : "You're up to date.";
}

/** The running version and the manual update check with its outcome. */
export function UpdatesPanel({ onCheckUpdates }: { onCheckUpdates(): Promise<UpdateStatus> }) {
  const [version, setVersion] = useState('');
  const [checking, setChecking] = useState(false);
  const [result, setResult] = useState('');

  useEffect(() => {
    // Without a version the panel simply leaves its sentence out.
    askVersion().then(setVersion, () => undefined);
  }, []);

  async function check() {
    setChecking(true);
    setResult('');
    try {
      setResult(checkResultText(await onCheckUpdates(), version));
    } finally {
      setChecking(false);
    }
  }

  return (
    <div class="panel">
      <h2>Updates</h2>
      <p class="muted">
        Tallywise checks for updates automatically on launch.
        {version ? ` You're running v${version}.` : null}
      </p>
      <button disabled={checking} onClick={() => void check()}>
        {checking ? 'Checking…' : 'Check for updates'}
      </button>
      {result ? <span class="muted check-result">{result}</span> : null}
    </div>
  );
}
