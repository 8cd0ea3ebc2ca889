import { describe, expect, it } from 'vitest';
import { middleCut, projectLabel } from './project';

describe('projectLabel', () => {
  it.each([
    [{ project: '-home-ana-work-shop', cwd: '/home/ana/work/shop' }, 'work/shop'],
    [{ project: '-home-ana-work-shop', cwd: '/home/ana/work/shop/' }, 'work/shop'],
    [{ project: 'C--Users-ana-shop', cwd: 'C:\\Users\\ana\\shop' }, 'ana/shop'],
    [{ project: '-shop', cwd: '/shop' }, 'shop'],
    [{ project: 'alpha', cwd: null }, 'alpha'],
    [{ project: 'alpha' }, 'alpha'], // a summary an older build kept
    [{ project: 'alpha', cwd: '' }, 'alpha'],
  ])('%o reads %s', (session, label) => expect(projectLabel(session)).toBe(label));
});

describe('middleCut', () => {
  it.each([
    ['spotter', 10, 'spotter'],
    ['-home-marco-projects-spotter-worktrees-spotter-0zw', 20, '-home-marc…otter-0zw'],
    ['abcdef', 5, 'ab…ef'],
    ['ab😀cd😀ef', 6, 'ab😀…ef'],
  ])('%s in %i reads %s', (text, max, cut) => {
    expect(middleCut(text, max)).toBe(cut);
    expect(Array.from(middleCut(text, max)).length).toBeLessThanOrEqual(max);
  });
});
