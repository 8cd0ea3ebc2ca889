import type { Finding, ModelPrice, SessionSummary } from '../records';
import { formatTokens } from '../format/tokens';
import { usePageEngine } from '../pageEngine';
import { SessionLink } from './SessionLink';
import { wasteText } from './wasteText';
import './FindingCard.css';

/** Where a finding's sessions lead: the sessions by path, and what opens one. */
export interface SessionLinks {
  sessions: ReadonlyMap<string, SessionSummary>;
  now: number;
  open(path: string): void;
}

export interface FindingCardProps {
  finding: Finding;
  showCost: boolean;
  /** The model list whose "opus" row prices the waste. */
  models: readonly ModelPrice[];
  /** The sessions it names, each a link to its detail; none inside a detail. */
  links?: SessionLinks;
}

/** One piece of advice: the rule, its waste, what happened, why it costs, the fix, and its sessions. */
export function FindingCard({ finding, showCost, models, links }: FindingCardProps) {
  const waste = useWaste(finding.wastedTokens, showCost, models);
  return (
    <div class={`panel finding sev-${finding.severity}`}>
      <div class="finding-head">
        <strong>{finding.ruleName}</strong>
        {waste !== null && <span class="muted">{waste}</span>}
      </div>
      <p>{finding.what}</p>
      <p class="muted">{finding.why}</p>
      <p class="finding-fix">→ {finding.fix}</p>
      {links !== undefined && <SessionList paths={finding.sessionPaths} links={links} />}
    </div>
  );
}

/**
 * One rule found in several sessions, as one fix: "Cold-cache idling in 4 sessions — 2.9M
 * tokens", why it costs and the fix once, then each session with its own waste.
 */
export function FindingGroupCard({ findings, showCost, models, links }: Omit<FindingCardProps, 'finding'> & { findings: readonly Finding[] }) {
  const [first] = findings;
  const total = findings.reduce((sum, finding) => sum + finding.wastedTokens, 0);
  const waste = useWaste(total, showCost, models);
  return (
    <div class={`panel finding sev-${first.severity}`}>
      <div class="finding-head">
        <strong>
          {first.ruleName} in {findings.length} sessions — {formatTokens(total)} tokens
        </strong>
        {waste !== null && <span class="muted">{waste}</span>}
      </div>
      <p class="muted">{first.why}</p>
      <p class="finding-fix">→ {first.fix}</p>
      {links !== undefined && (
        <ul class="finding-group">
          {findings.map((finding, i) => (
            <li key={i}>
              <SessionList paths={finding.sessionPaths} links={links} />
              <span class="muted"> {finding.wastedTokens > 0 && `~${formatTokens(finding.wastedTokens)} tokens`}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function useWaste(wastedTokens: number, showCost: boolean, models: readonly ModelPrice[]): string | null {
  const { coaching } = usePageEngine();
  const priced = showCost && wastedTokens !== 0;
  return wasteText(wastedTokens, priced ? coaching.wasteCostUsd(wastedTokens, models) : null);
}

/** Each named session as a link to its detail: when it was, and its project. */
function SessionList({ paths, links }: { paths: readonly string[]; links: SessionLinks }) {
  const named = paths.flatMap((path) => links.sessions.get(path) ?? []);
  if (named.length === 0) return null;
  return (
    <span class="finding-sessions">
      {named.map((session) => (
        <SessionLink key={session.path} session={session} now={links.now} open={links.open} />
      ))}
    </span>
  );
}
