/** What whenDrawn needs of the document. */
export interface DrawingPage {
  readonly hidden: boolean;
  addEventListener(type: 'visibilitychange', listener: () => void): void;
  removeEventListener(type: 'visibilitychange', listener: () => void): void;
}

/**
 * Runs `callback` once the browser has drawn what the page has just changed: a frame's
 * animation callbacks run just before it is drawn, and a task they queue, after. A hidden window
 * draws no frames at all, so there `callback` runs at once, also when the window is hidden
 * while it waits: work that only waits for the screen (storing a scan) never waits for a window
 * nobody shows.
 */
export function whenDrawn(page: DrawingPage, nextFrame: (callback: () => void) => unknown, callback: () => void): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    page.removeEventListener('visibilitychange', onVisibility);
    setTimeout(callback, 0);
  };
  const onVisibility = () => {
    if (page.hidden) run();
  };
  if (page.hidden) return run();
  page.addEventListener('visibilitychange', onVisibility);
  nextFrame(run);
}
