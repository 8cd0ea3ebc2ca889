import type { Finding, ModelPrice } from '../records';
import { usePageEngine } from '../pageEngine';
import { wasteText } from './wasteText';
import './FindingCard.css';

export interface FindingCardProps {
  finding: Finding;
  showCost: boolean;
  /** The model list whose "opus" row prices the waste. */
  models: readonly ModelPrice[];
}

/** One piece of advice: the rule, its waste, what happened, why it costs and the fix. */
export function FindingCard({ finding, showCost, models }: FindingCardProps) {
  const { coaching } = usePageEngine();
  const priced = showCost && finding.wastedTokens !== 0;
  const waste = wasteText(finding.wastedTokens, priced ? coaching.wasteCostUsd(finding.wastedTokens, models) : null);
  return (
    <div class={`panel finding sev-${finding.severity}`}>
      <div class="finding-head">
        <strong>{finding.ruleName}</strong>
        {waste !== null && <span class="muted">{waste}</span>}
      </div>
      <p>{finding.what}</p>
      <p class="muted">{finding.why}</p>
      <p class="finding-fix">→ {finding.fix}</p>
    </div>
  );
}
