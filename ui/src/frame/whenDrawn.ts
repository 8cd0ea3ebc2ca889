/** What whenDrawn needs of the document. */
export interface DrawingPage {
  readonly hidden: boolean;
  addEventListener(type: 'visibilitychange', listener: () => void): void;
  removeEventListener(type: 'visibilitychange', listener: () => void): void;
}

// A window that draws no frame for this long is not drawing at all: the webview of a hidden
// window says it is visible, but its frames stop.
export const NO_FRAME_MS = 500;

/**
 * Runs `callback` once the browser has drawn what the page has just changed: a frame's
 * animation callbacks run just before it is drawn, and a task they queue, after. A hidden window
 * draws no frames at all, so there `callback` runs at once, or after NO_FRAME_MS where the page
 * is not told it is hidden: work that only waits for the screen (storing a scan) never waits for
 * a window nobody shows.
 */
export function whenDrawn(page: DrawingPage, nextFrame: (callback: () => void) => unknown, callback: () => void): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    clearTimeout(noFrame);
    page.removeEventListener('visibilitychange', onVisibility);
    setTimeout(callback, 0);
  };
  const noFrame = setTimeout(run, NO_FRAME_MS);
  const onVisibility = () => {
    if (page.hidden) run();
  };
  if (page.hidden) return run();
  page.addEventListener('visibilitychange', onVisibility);
  nextFrame(run);
}
