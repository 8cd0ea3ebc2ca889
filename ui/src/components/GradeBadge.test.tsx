import { describe, expect, it } from 'vitest';
import type { VNode } from 'preact';
import { GradeBadge, type GradeBadgeProps } from './GradeBadge';

interface BadgeElementProps {
  class: string;
  style?: Record<string, string>;
  children: string;
}

const render = (props: GradeBadgeProps) => GradeBadge(props) as VNode<BadgeElementProps>;

describe('GradeBadge', () => {
  it.each([
    ['A', 'var(--good)'],
    ['B', 'var(--good)'],
    ['C', 'var(--warn)'],
    ['D', 'var(--warn)'],
    ['F', 'var(--bad)'],
    ['—', 'var(--muted)'],
    ['E', undefined], // outside the grades: no fill
    ['toString', undefined], // not fooled by the prototype
  ])('%s is filled with %s', (letter, fill) => {
    const badge = render({ letter });
    expect(badge.props.style?.['--c']).toBe(fill);
    expect(badge.props.children).toBe(letter);
  });

  it.each([
    [undefined, 'grade-badge grade-badge-md'],
    ['xl', 'grade-badge grade-badge-xl'],
  ] as const)('size %s has class %s', (size, className) => {
    expect(render({ letter: 'A', size }).props.class).toBe(className);
  });
});
