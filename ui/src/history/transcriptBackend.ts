import { invoke } from '../host';
import type { CallSource, CoachConfig, ModelPrice, SessionSummary, TranscriptInfo, Turn, UsageReport } from '../records';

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
   * The turns of the whole file, assembled by the host's engine; rejects with read_from's error
   * text. The text stays in the host.
   */
  transcriptTurns(path: string): Promise<Turn[]>;
  /** The projects folder the host reads, as the user knows it ("~/.claude/projects"). */
  projectsRoot(): Promise<string>;
  /**
   * The usage report, without limits, of the sources' calls under `models` at the host's clock,
   * with its tail: the history's cut, made on the host's cores, off the page's thread.
   */
  usageReport(sources: readonly CallSource[], models: readonly ModelPrice[]): Promise<UsageReport>;
}

export function createTranscriptBackend(): TranscriptBackend {
  return {
    listTranscripts: () => invoke<TranscriptInfo[]>('list_transcripts'),
    listTranscriptsSince: (digest) => invoke<ListingSince>('list_transcripts_since', { digest }),
    summarizeTranscripts: (entries, models, config) =>
      invoke<(SessionSummary | string)[]>('summarize_transcripts', { entries, models, config }),
    transcriptTurns: (path) => invoke<Turn[]>('transcript_turns', { path }),
    projectsRoot: () => invoke<string>('projects_root'),
    usageReport: (sources, models) => invoke<UsageReport>('usage_report', { sources, models }),
  };
}
