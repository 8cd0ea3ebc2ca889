import { describe, expect, it } from 'vitest';
import { formatDuration } from './duration';
import { formatTokens } from './tokens';
import { formatUsd } from './usd';

describe('formatTokens', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [9_999, '9999'],
    [9_999.5, '10000'], // rounded after the threshold test
    [10_000, '10.0k'],
    [12_345, '12.3k'],
    [999_949, '999.9k'],
    [999_950, '1000.0k'],
    [999_999, '1000.0k'],
    [1_000_000, '1.0M'],
    [1_250_000, '1.3M'], // an exact half rounds up
    [1_150_000, '1.1M'], // 1.15 is held just below the half
    [12_345_678, '12.3M'],
    [-0.4, '0'],
  ])('%d gives %s', (count, text) => {
    expect(formatTokens(count)).toBe(text);
  });
});

describe('formatUsd', () => {
  it.each([
    [0, '$0.00'],
    [-0, '$0.00'],
    [0.004, '<$0.01'],
    [0.0099999, '<$0.01'],
    [-5, '<$0.01'],
    [0.01, '$0.01'],
    [0.125, '$0.13'],
    [12.345, '$12.35'], // held as 12.3450000000000006
    [1_234.5, '$1234.50'],
    [1_234_567.891, '$1234567.89'],
  ])('%d gives %s', (amount, text) => {
    expect(formatUsd(amount)).toBe(text);
  });
});

describe('formatDuration', () => {
  it.each([
    [0, '0s'],
    [499, '0s'],
    [500, '1s'],
    [59_499, '59s'],
    [59_500, '1m 0s'],
    [725_000, '12m 5s'],
    [3_599_499, '59m 59s'],
    [3_599_500, '1h 0m'],
    [3_659_000, '1h 0m'], // seconds are dropped, not rounded into minutes
    [90_061_000, '25h 1m'],
  ])('%d ms gives %s', (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });
});
