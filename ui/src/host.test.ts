import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** Stands in for the browser's EventSource: the test opens, refuses and feeds the stream. */
class FakeEventSource extends EventTarget {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSED = 2;
  static opened: FakeEventSource[] = [];
  readyState = FakeEventSource.CONNECTING;

  constructor(readonly url: string) {
    super();
    FakeEventSource.opened.push(this);
  }

  open(): void {
    this.readyState = FakeEventSource.OPEN;
    this.dispatchEvent(new Event('open'));
  }

  refuse(): void {
    this.readyState = FakeEventSource.CLOSED;
    this.dispatchEvent(new Event('error'));
  }

  send(event: string, payload: unknown): void {
    this.dispatchEvent(new MessageEvent(event, { data: JSON.stringify(payload) }));
  }
}

/** Whether `promise` has settled once everything already queued has run. */
async function settled(promise: Promise<unknown>): Promise<boolean> {
  let done = false;
  promise.then(
    () => (done = true),
    () => (done = true),
  );
  await new Promise((resolve) => setTimeout(resolve, 0));
  return done;
}

/** host.ts afresh (it keeps its stream and listeners per page) under the page address `url`. */
async function loadHost(url: string): Promise<typeof import('./host')> {
  vi.stubGlobal('window', { location: new URL(url) });
  vi.stubGlobal('document', new EventTarget()); // where the app's link opener listens
  vi.resetModules();
  return import('./host');
}

beforeEach(() => {
  FakeEventSource.opened = [];
  vi.stubGlobal('EventSource', FakeEventSource);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('listen under the dev server', () => {
  it('resolves only once the event stream is open, then delivers until unsubscribed', async () => {
    const host = await loadHost('http://127.0.0.1:1234/?token=abc');
    const payloads: unknown[] = [];
    const subscribing = host.listen('transcript-changed', (payload) => payloads.push(payload));
    const [stream] = FakeEventSource.opened;
    expect(stream.url).toBe('/events?token=abc');
    expect(await settled(subscribing)).toBe(false);

    stream.open();
    const unsubscribe = await subscribing;
    stream.send('transcript-changed', { path: '/p/s.jsonl', size: 3 });
    unsubscribe();
    stream.send('transcript-changed', { path: '/p/s.jsonl', size: 6 });
    expect(payloads).toEqual([{ path: '/p/s.jsonl', size: 3 }]);
  });

  it('shares one stream among events and resolves at once when it is already open', async () => {
    const host = await loadHost('http://127.0.0.1:1234/?token=abc');
    const first = host.listen('transcript-changed', () => undefined);
    FakeEventSource.opened[0].open();
    await first;
    const checks: unknown[] = [];
    await host.listen('check-updates', (payload) => checks.push(payload));
    FakeEventSource.opened[0].send('check-updates', null);
    expect(FakeEventSource.opened).toHaveLength(1);
    expect(checks).toEqual([null]);
  });

  it('rejects with a text when the stream is refused', async () => {
    const host = await loadHost('http://127.0.0.1:1234/?token=wrong');
    const subscribing = host.listen('transcript-changed', () => undefined);
    FakeEventSource.opened[0].refuse();
    await expect(subscribing).rejects.toBe('the host refused the event stream');
  });
});

describe('listen inside the app', () => {
  it('resolves at once and receives what the host hands to window.__tallywiseEvent', async () => {
    const host = await loadHost('tallywise://app/index.html');
    const payloads: unknown[] = [];
    await host.listen('transcript-changed', (payload) => payloads.push(payload));
    window.__tallywiseEvent?.('transcript-changed', { path: '/p/s.jsonl', size: 3 });
    expect(payloads).toEqual([{ path: '/p/s.jsonl', size: 3 }]);
    expect(FakeEventSource.opened).toHaveLength(0);
  });
});
