/** One progress event of an update's download, as the host sends it on the install's channel. */
export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/**
 * Follows one download's events and hands `onPercent` the share received so far of the size the
 * server stated, as a whole percentage (nearest, halves up), after each chunk. A download whose
 * size is not stated (or stated as 0) reports no percentage at all.
 */
export function percentReporter(onPercent?: (percent: number) => void): (event: DownloadEvent) => void {
  let expected = 0;
  let received = 0;
  return (event) => {
    if (event.event === 'Started') {
      if (event.data.contentLength) expected = event.data.contentLength;
    } else if (event.event === 'Progress') {
      received += event.data.chunkLength;
      if (expected > 0 && onPercent !== undefined) onPercent(Math.round((received / expected) * 100));
    }
  };
}
