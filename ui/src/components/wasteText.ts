import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';

/**
 * A finding's waste as its card shows it: "~45.2k tokens wasted", followed by a no-break space
 * and "(est. $0.23)" when costs are shown (`costUsd` is then the estimate). Nothing for a
 * finding that wastes no tokens, whatever the cost setting.
 */
export function wasteText(wastedTokens: number, costUsd: number | null): string | null {
  if (wastedTokens === 0) return null;
  const tokens = `~${formatTokens(wastedTokens)} tokens wasted`;
  return costUsd === null ? tokens : `${tokens}\u00a0(est. ${formatUsd(costUsd)})`;
}
