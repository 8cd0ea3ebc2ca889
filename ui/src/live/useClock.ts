import { useEffect, useState } from 'preact/hooks';

// The cache countdown shows whole seconds.
const TICK_MS = 1_000;

/** The current time in ms since the Unix epoch, renewed every second while the caller is shown. */
export function useClock(): number {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), TICK_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}
