/**
 * Round values for an axis from 0 to `max`: multiples of 1, 2 or 5 times a power of ten, from
 * `count` to about twice as many above 0, none past `max`. Just 0 for a `max` of 0 or less.
 */
export function axisTicks(max: number, count = 4): number[] {
  if (!(max > 0)) return [0];
  const raw = max / count;
  const power = 10 ** Math.floor(Math.log10(raw));
  // The largest round step that still fits `count` times.
  const step = [5, 2, 1].map((m) => m * power).find((s) => s <= raw) ?? power;
  const ticks: number[] = [];
  // Whole multiples, computed rather than summed and trimmed of binary noise (0.6, not
  // 0.6000000000000001), so no rounding creeps in.
  for (let k = 0; ; k++) {
    const tick = Number((k * step).toPrecision(12));
    if (tick > max) break;
    ticks.push(tick);
  }
  return ticks;
}
