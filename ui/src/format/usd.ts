/** A US-dollar amount with two decimals ("$12.35"); anything not zero but under a cent is "<$0.01". */
export function formatUsd(amount: number): string {
  if (amount === 0) return '$0.00';
  if (amount < 0.01) return '<$0.01';
  // toFixed rounds the double as held, exact halves up (0.125 gives 0.13), with no grouping.
  return `$${amount.toFixed(2)}`;
}
