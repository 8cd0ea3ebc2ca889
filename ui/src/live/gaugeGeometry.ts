// The context gauge's drawing: a half circle of radius 80 around (100, 100) whose value arc runs
// from the left end clockwise over the top, coloured by how full the context is.

export const GAUGE_TRACK = 'M 20 100 A 80 80 0 0 1 180 100';

// Half full is where a long session starts to pay for its context; 80% is where it must compact.
const WARN_FROM = 0.5;
const BAD_FROM = 0.8;

export interface GaugeDrawing {
  /** The value arc's path; null at 0, where nothing is drawn over the track. */
  arc: string | null;
  /** The colour role of the arc. */
  colour: '--good' | '--warn' | '--bad';
  /** The fill as a whole percentage, halves up. */
  percent: number;
}

/** The gauge of a fill (0 to 1; anything outside is held to that range). */
export function gaugeDrawing(pct: number): GaugeDrawing {
  const p = Math.min(1, Math.max(0, pct));
  const angle = Math.PI * (1 - p);
  const x = 100 + 80 * Math.cos(angle);
  const y = 100 - 80 * Math.sin(angle);
  return {
    arc: p > 0 ? `M 20 100 A 80 80 0 0 1 ${x} ${y}` : null,
    colour: p < WARN_FROM ? '--good' : p < BAD_FROM ? '--warn' : '--bad',
    percent: Math.round(p * 100) + 0,
  };
}
