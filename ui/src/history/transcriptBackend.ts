import { invoke, listen } from '../host';
import type { CoachConfig, ModelPrice, ReadChunk, SessionSummary, TranscriptInfo, Turn } from '../records';

/** What the host reports when a transcript below the projects folder changes. */
export interface TranscriptChange {
  path: string;
  size: number;
}

/** A listing as list_transcripts_since answers it: `entries` is left out when `digest` was given. */
export interface ListingSince {
  /** Equal for equal listings only. */
  digest: string;
  entries?: TranscriptInfo[];
}

/** The page's view of the host's transcript commands; it keeps no state of its own. */
export interface TranscriptBackend {
  listTranscripts(): Promise<TranscriptInfo[]>;
  /**
   * The listing listTranscripts would give with its digest, without the entries when the
   * digest is `digest`: what was made of a listing, kept with its digest, is then known to
   * hold without the listing crossing from the host.
   */
  listTranscriptsSince(digest: string): Promise<ListingSince>;
  /** The file's text from the byte `offset` to its end; rejects with the host's error text. */
  readFrom(path: string, offset: number): Promise<ReadChunk>;
  /**
   * Per entry, in order, the summary the host's engine builds from the whole file under
   * `models` and `config`, or read_from's error text for that file. The text never leaves the
   * host.
   */
  summarizeTranscripts(
    entries: readonly TranscriptInfo[],
    models: readonly ModelPrice[],
    config: CoachConfig,
  ): Promise<(SessionSummary | string)[]>;
  /**
   * The turns of the whole file, assembled by the host's engine as the page's would assemble
   * them from readFrom(path, 0); rejects with read_from's error text. The text stays in the host.
   */
  transcriptTurns(path: string): Promise<Turn[]>;
  /** The projects folder the host reads, as the user knows it ("~/.claude/projects"). */
  projectsRoot(): Promise<string>;
  /**
   * Hands every "transcript-changed" payload to `onChange`, then asks the host to start
   * watching; resolves once the host watches (or waits for a folder not made yet), rejects
   * with the host's reason when it cannot watch.
   */
  startWatch(onChange: (change: TranscriptChange) => void): Promise<void>;
}

export function createTranscriptBackend(): TranscriptBackend {
  return {
    listTranscripts: () => invoke<TranscriptInfo[]>('list_transcripts'),
    listTranscriptsSince: (digest) => invoke<ListingSince>('list_transcripts_since', { digest }),
    readFrom: (path, offset) => invoke<ReadChunk>('read_from', { path, offset }),
    summarizeTranscripts: (entries, models, config) =>
      invoke<(SessionSummary | string)[]>('summarize_transcripts', { entries, models, config }),
    transcriptTurns: (path) => invoke<Turn[]>('transcript_turns', { path }),
    projectsRoot: () => invoke<string>('projects_root'),
    async startWatch(onChange) {
      // Subscribing first, and live, means no change after the watch starts goes unreported.
      await listen<TranscriptChange>('transcript-changed', onChange);
      await invoke<null>('start_watch');
    },
  };
}
