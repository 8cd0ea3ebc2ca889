import { describe, expect, it } from 'vitest';
import type { Finding } from '../records';
import { topFixes } from './topFixes';

const finding = (ruleId: string, wastedTokens: number): Finding => ({
  ruleId,
  ruleName: ruleId,
  severity: 'warn',
  sessionPaths: [`/${ruleId}/${wastedTokens}`],
  what: '',
  why: '',
  fix: '',
  wastedTokens,
});

describe('topFixes', () => {
  it('groups each rule\'s findings under its first place and stops at three rules', () => {
    const findings = [finding('R5', 900), finding('R5', 800), finding('R2', 700), finding('R5', 600), finding('R3', 500), finding('R6', 400), finding('R2', 300)];
    expect(topFixes(findings, 3).map((group) => group.map((f) => `${f.ruleId}:${f.wastedTokens}`))).toEqual([
      ['R5:900', 'R5:800', 'R5:600'],
      ['R2:700', 'R2:300'],
      ['R3:500'],
    ]);
  });

  it('gives what there is when fewer rules found anything', () => {
    expect(topFixes([finding('R4', 0)], 3)).toEqual([[finding('R4', 0)]]);
    expect(topFixes([], 3)).toEqual([]);
  });
});
