import { describe, expect, it } from 'vitest';
import { linkToOpen, type LinkClick } from './linkOpener';

const plain: LinkClick = {
  button: 0,
  metaKey: false,
  altKey: false,
  ctrlKey: false,
  shiftKey: false,
  anchor: { href: 'https://example.com/a', target: '_blank' },
};

describe('linkToOpen', () => {
  const cases: Array<[string, Partial<LinkClick>, string | null]> = [
    ['target _blank, https', {}, 'https://example.com/a'],
    ['ctrl-click on a same-window link', { ctrlKey: true, anchor: { href: 'http://x.org/', target: '' } }, 'http://x.org/'],
    ['shift-click on a same-window link', { shiftKey: true, anchor: { href: 'mailto:a@b.c', target: '' } }, 'mailto:a@b.c'],
    ['tel scheme', { anchor: { href: 'tel:+123', target: '_blank' } }, 'tel:+123'],
    ['plain click on a same-window link stays in the page', { anchor: { href: 'https://x.org/', target: '' } }, null],
    ['middle button', { button: 1 }, null],
    ['meta held', { metaKey: true }, null],
    ['alt held', { altKey: true }, null],
    ['no anchor', { anchor: null }, null],
    ['file scheme is never handed over', { anchor: { href: 'file:///etc/passwd', target: '_blank' } }, null],
    ['javascript scheme is never handed over', { anchor: { href: 'javascript:alert(1)', target: '_blank' } }, null],
  ];
  it.each(cases)('%s', (_name, change, expected) => {
    expect(linkToOpen({ ...plain, ...change })).toBe(expected);
  });
});
