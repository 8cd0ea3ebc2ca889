// The page's one door to the host: named commands and host events. Two transports carry them:
// inside the app, the page's own origin (the app's URI scheme) answers POST /ipc/<command> and
// the host calls window.__tallywiseEvent; under tallywise-devserver, the same requests carry
// the run's token and events arrive as server-sent events from /events.
//
// Every rejection value is a text: the host's error text for a failed command, or a short
// description of a transport failure.

import { installLinkOpener } from './linkOpener';

declare global {
  interface Window {
    /** Installed by this module; the app host calls it with each event it broadcasts. */
    __tallywiseEvent?: (event: string, payload: unknown) => void;
  }
}

/** Ends a subscription made with listen. Calling it again does nothing. */
export type Unsubscribe = () => void;

const APP_SCHEME = 'tallywise:';
const TOKEN_HEADER = 'X-Tallywise-Token';

function inApp(): boolean {
  return window.location.protocol === APP_SCHEME;
}

/**
 * A value tallywise-devserver put into the page address (its per-run token, its --models-url);
 * always null inside the app, whose page address never carries one.
 */
export function devServerOption(name: string): string | null {
  return inApp() ? null : new URLSearchParams(window.location.search).get(name);
}

/** The dev server's per-run token; absent inside the app. */
function devToken(): string {
  return devServerOption('token') ?? '';
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Runs the host command `command` with the named arguments `args` and resolves with its JSON
 * result; rejects with the host's error text (an argument error included).
 * The result type is the caller's claim: the host's reply is not checked against it.
 */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (!inApp()) headers[TOKEN_HEADER] = devToken();
  let status: number;
  let text: string;
  try {
    const response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
      method: 'POST',
      headers,
      body: JSON.stringify(args),
    });
    status = response.status;
    text = await response.text();
  } catch (error) {
    throw `could not reach the host: ${describe(error)}`;
  }
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw `the host's reply to ${command} is not JSON (status ${status})`;
  }
  if (status === 200) return value as T;
  throw typeof value === 'string' ? value : `the host refused ${command} (status ${status})`;
}

const listeners = new Map<string, Set<(payload: unknown) => void>>();
const streamedEvents = new Set<string>();
let eventSource: EventSource | null = null;
let streamOpened: Promise<void> | null = null;

function deliver(event: string, payload: unknown): void {
  for (const callback of [...(listeners.get(event) ?? [])]) callback(payload);
}

/**
 * The dev server's event stream, opened once per page. Settles when the server has taken the
 * stream in (events broadcast before that are not sent to this page) or has refused it.
 */
function openStream(): Promise<void> {
  if (streamOpened !== null) return streamOpened;
  const source = new EventSource(`/events?token=${encodeURIComponent(devToken())}`);
  eventSource = source;
  streamOpened = new Promise((resolve, reject) => {
    source.addEventListener('open', () => resolve());
    // After a dropped connection the stream reconnects by itself; it closes only on a refusal.
    source.addEventListener('error', () => {
      if (source.readyState === EventSource.CLOSED) reject('the host refused the event stream');
    });
  });
  return streamOpened;
}

/** Makes sure the transport hands `event` to deliver; settles once it does. */
function connect(event: string): Promise<void> {
  if (inApp()) {
    window.__tallywiseEvent ??= deliver;
    return Promise.resolve();
  }
  const opened = openStream();
  if (!streamedEvents.has(event)) {
    streamedEvents.add(event);
    eventSource?.addEventListener(event, (message: MessageEvent<string>) => {
      deliver(event, JSON.parse(message.data));
    });
  }
  return opened;
}

/**
 * Calls `callback` with the payload of every host event named `event` until unsubscribed.
 * Resolves once the subscription is live: an event the host sends after that reaches
 * `callback`. Under the dev server that waits for the event stream to open; rejects with a
 * text when the stream is refused.
 */
export async function listen<T>(event: string, callback: (payload: T) => void): Promise<Unsubscribe> {
  const entry = (payload: unknown) => callback(payload as T);
  let set = listeners.get(event);
  if (set === undefined) {
    set = new Set();
    listeners.set(event, set);
  }
  set.add(entry);
  const unsubscribe = () => {
    listeners.get(event)?.delete(entry);
  };
  try {
    await connect(event);
  } catch (failure) {
    unsubscribe();
    throw failure;
  }
  return unsubscribe;
}

/** The application's version text, e.g. "0.2.3". */
export function appVersion(): Promise<string> {
  return invoke<string>('app_version');
}

/** Opens `url` (http, https, mailto or tel) in the desktop's default application. */
export function openUrl(url: string): Promise<null> {
  return invoke<null>('open_url', { url });
}

/**
 * The body of an HTTP GET of `url` as text, whatever the status; rejects with the host's
 * one-line error text (unreachable, too slow, not http or https).
 */
export function fetchUrl(url: string): Promise<string> {
  return invoke<string>('fetch_url', { url });
}

/** Ends the application (app only). */
export function exitApp(): Promise<null> {
  return invoke<null>('process_exit');
}

/** Ends the application and starts it again (app only), as after installing an update. */
export function restartApp(): Promise<null> {
  return invoke<null>('process_restart');
}

if (typeof window !== 'undefined' && inApp()) {
  installLinkOpener(document, (url) => {
    openUrl(url).catch(() => undefined); // a link that cannot be opened simply stays closed
  });
}
