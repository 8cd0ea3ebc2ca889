import './GradeBadge.css';

/** The colour role of each grade; "—" marks a session or history without a score. */
const GRADE_ROLES: Readonly<Record<string, string>> = {
  A: '--good',
  B: '--good',
  C: '--warn',
  D: '--warn',
  F: '--bad',
  '—': '--muted',
};

export interface GradeBadgeProps {
  letter: string;
  size?: 'md' | 'xl';
}

/** A grade as a round badge in its colour role; the letter comes from the grading, never from here. */
export function GradeBadge({ letter, size = 'md' }: GradeBadgeProps) {
  const role = Object.hasOwn(GRADE_ROLES, letter) ? GRADE_ROLES[letter] : undefined;
  // A letter outside the table sets no --c, so the badge stays unfilled.
  const style = role === undefined ? undefined : { '--c': `var(${role})` };
  return (
    <span class={`grade-badge grade-badge-${size}`} style={style}>
      {letter}
    </span>
  );
}
