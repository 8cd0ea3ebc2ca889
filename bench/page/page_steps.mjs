// Steps the page benchmarks run inside the page, sent as source text (so they use nothing
// from this module's scope).

/** Resolves once the first scan has ended. */
export function firstScanEnded() {
  return new Promise((resolve) => {
    const check = () => {
      if (document.querySelector('.nav') !== null && document.querySelector('.loading-panel') === null) resolve(true);
      else setTimeout(check, 50);
    };
    check();
  });
}
