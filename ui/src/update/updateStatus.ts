/** The outcome of one update check, as the page keeps it. */
export interface UpdateStatus {
  /** An update is offered. */
  available: boolean;
  /** The offered version, when `available`. */
  version?: string;
  /** Its release notes, when `available` and the manifest has some. */
  body?: string | null;
  /** False when this copy cannot replace itself (a package manager installed it). */
  installable?: boolean;
  /** The check's failure text, when it failed. */
  error?: string;
}

/** What the page needs of the host's updater. */
export interface UpdateOperations {
  /** Asks whether a newer version is offered. Never rejects: a failure comes back as `error`. */
  checkForUpdate(): Promise<UpdateStatus>;
  /**
   * Checks again, and when an update is still offered downloads, verifies and installs it,
   * reporting whole percentages to `onPercent`, then asks the host to restart. Rejects with the
   * failure's text.
   */
  downloadAndInstallUpdate(onPercent?: (percent: number) => void): Promise<void>;
}
