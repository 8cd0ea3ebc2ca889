import type { Finding } from '../records';

/**
 * The findings of the first `count` rules to appear in `findings` (most wasteful first), each
 * rule's findings together in their order: a rule found in four sessions is one fix, so the top
 * three are three different fixes.
 */
export function topFixes(findings: readonly Finding[], count: number): Finding[][] {
  const groups = new Map<string, Finding[]>();
  for (const finding of findings) {
    const group = groups.get(finding.ruleId);
    if (group !== undefined) group.push(finding);
    else if (groups.size < count) groups.set(finding.ruleId, [finding]);
  }
  return [...groups.values()];
}
