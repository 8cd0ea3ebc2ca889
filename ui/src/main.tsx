// A placeholder page until the app frame arrives: it lists the transcripts through the host,
// so the command channel and the events are visible end to end.
import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { invoke, listen } from './host';

interface TranscriptInfo {
  path: string;
  project: string;
  sessionId: string;
  size: number;
  mtimeMs: number;
}

type Listing =
  | { state: 'loading' }
  | { state: 'failed'; error: string }
  | { state: 'ready'; transcripts: TranscriptInfo[] };

function App() {
  const [listing, setListing] = useState<Listing>({ state: 'loading' });
  const [updateChecks, setUpdateChecks] = useState(0);

  useEffect(() => {
    invoke<TranscriptInfo[]>('list_transcripts')
      .then((transcripts) => setListing({ state: 'ready', transcripts }))
      .catch((error: unknown) => setListing({ state: 'failed', error: String(error) }));
    return listen<null>('check-updates', () => setUpdateChecks((n) => n + 1));
  }, []);

  return (
    <main>
      <h1>Tallywise</h1>
      {updateChecks > 0 && <p id="update-checks">Update checks requested: {updateChecks}</p>}
      {listing.state === 'loading' && <p>Reading transcripts…</p>}
      {listing.state === 'failed' && <p id="error">Could not read Claude Code data: {listing.error}</p>}
      {listing.state === 'ready' && (
        <>
          <p id="count">{listing.transcripts.length} transcripts</p>
          <ul id="transcripts">
            {listing.transcripts.map((t) => (
              <li key={t.path}>
                {t.project} / {t.sessionId} — {t.size} bytes
              </li>
            ))}
          </ul>
        </>
      )}
    </main>
  );
}

render(<App />, document.getElementById('app')!);
