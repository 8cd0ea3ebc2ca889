import type { Coaching } from '../engine';
import type { OverviewFigures } from '../overview/Overview';
import type { CoachConfig, SessionSummary } from '../records';
import type { SessionGrade } from '../sessions/Sessions';

/** The coaching figures the history views lay out beyond findings and hygiene. */
export interface HistoryFigures {
  overview: OverviewFigures;
  /** The hygiene score's letter, "—" without one. */
  hygieneGrade: string;
  /** Each session's grade, in history order. */
  grades: SessionGrade[];
}

export type FiguresCoaching = Pick<Coaching, 'weekTotals' | 'weekChangeText' | 'dailyUsage' | 'gradeText' | 'sessionScores'>;

/**
 * Asks the coaching for every figure of one scanned history at one moment. Grades are asked
 * once per distinct score, not once per session: a history has many sessions but at most 101
 * scores.
 */
export function historyFigures(
  coaching: FiguresCoaching,
  sessions: readonly SessionSummary[],
  config: CoachConfig,
  hygiene: number | null,
  now: number,
): HistoryFigures {
  const letters = new Map<number | null, string>();
  const letter = (score: number | null): string => {
    let text = letters.get(score);
    if (text === undefined) {
      text = coaching.gradeText(score);
      letters.set(score, text);
    }
    return text;
  };
  const weekTotals = coaching.weekTotals(sessions, now);
  return {
    overview: { weekTotals, weekChange: coaching.weekChangeText(weekTotals), daily: coaching.dailyUsage(sessions, now) },
    hygieneGrade: letter(hygiene),
    grades: coaching.sessionScores(sessions, config).map((score) => ({ score, grade: letter(score) })),
  };
}
