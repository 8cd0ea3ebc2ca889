import { GAUGE_TRACK, gaugeDrawing } from './gaugeGeometry';

export interface ContextGaugeProps {
  /** The context fill, 0 to 1. */
  pct: number;
  label: string;
  sublabel?: string;
}

/** A half-circle gauge of how full the context window is. */
export function ContextGauge({ pct, label, sublabel = '' }: ContextGaugeProps) {
  const { arc, colour, percent } = gaugeDrawing(pct);
  return (
    <svg class="context-gauge" viewBox="0 0 200 115" role="img" aria-label={label}>
      <path d={GAUGE_TRACK} fill="none" stroke="var(--panel-2)" stroke-width="14" stroke-linecap="round" />
      {arc !== null && <path d={arc} fill="none" stroke={`var(${colour})`} stroke-width="14" stroke-linecap="round" />}
      <text x="100" y="82" text-anchor="middle" fill="var(--text)" font-size="26" font-weight="700">
        {percent}%
      </text>
      <text x="100" y="102" text-anchor="middle" fill="var(--muted)" font-size="11">
        {label}
      </text>
      {sublabel !== '' && (
        <text x="100" y="114" text-anchor="middle" fill="var(--muted)" font-size="10">
          {sublabel}
        </text>
      )}
    </svg>
  );
}
