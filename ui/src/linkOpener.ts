// Links meant for a new window (target _blank, or Ctrl/Shift held) open in the desktop's
// default application instead of inside the app's webview.

const OPENED_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);

/** What the rule needs to know about one click. */
export interface LinkClick {
  button: number;
  metaKey: boolean;
  altKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  /** The clicked anchor's resolved href and target, or null when no anchor with an href was hit. */
  anchor: { href: string; target: string } | null;
}

/** The URL the host should open for this click, or null to let the webview handle it. */
export function linkToOpen(click: LinkClick): string | null {
  if (click.button !== 0 || click.metaKey || click.altKey || click.anchor === null) return null;
  const { href, target } = click.anchor;
  if (target !== '_blank' && !click.ctrlKey && !click.shiftKey) return null;
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null; // not a URL at all: nothing to hand over
  }
  return OPENED_SCHEMES.has(url.protocol) ? url.href : null;
}

/** Intercepts qualifying link clicks on `doc` and passes their URL to `open`. */
export function installLinkOpener(doc: Document, open: (url: string) => void): void {
  doc.addEventListener('click', (event) => {
    const hit = event.target instanceof Element ? event.target.closest('a[href]') : null;
    const anchor = hit instanceof HTMLAnchorElement ? { href: hit.href, target: hit.target } : null;
    const url = linkToOpen({
      button: event.button,
      metaKey: event.metaKey,
      altKey: event.altKey,
      ctrlKey: event.ctrlKey,
      shiftKey: event.shiftKey,
      anchor,
    });
    if (url === null) return;
    event.preventDefault();
    open(url);
  });
}
