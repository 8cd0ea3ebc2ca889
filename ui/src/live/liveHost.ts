// The host's live tracker as the page sees it: the lists it publishes and the one command that
// starts it and hands it the settings it follows by.

import { invoke, listen } from '../host';
import type { CallSource, LiveSession, ModelPrice } from '../records';

export interface LiveHost {
  /** Hands every live list the host publishes to `onList`; resolves once subscribed. */
  onSessions(onList: (sessions: LiveSession[]) => void): Promise<void>;
  /**
   * Starts the host's tracker (the first call) and hands it the model rates and whether desktop
   * notifications are wanted; each call makes the host publish its list again. Rejects with the
   * host's reason when the transcripts cannot be watched.
   */
  follow(models: readonly ModelPrice[], notifications: boolean): Promise<void>;
  /** Calls `callback` with the view a clicked desktop notification asks for. */
  onShowView(callback: (view: string) => void): Promise<void>;
  /** The call sources of the sessions of the host's last list, which the list leaves out. */
  callSources(): Promise<CallSource[]>;
  /** Shows a usage-limit warning on the desktop, replacing the last one of its kind. */
  notifyUsage(kind: 'window' | 'week', title: string, body: string): Promise<void>;
}

export function createLiveHost(): LiveHost {
  return {
    async onSessions(onList) {
      await listen<LiveSession[]>('live-sessions', onList);
    },
    async follow(models, notifications) {
      await invoke<null>('follow_live', { models, notifications });
    },
    async onShowView(callback) {
      await listen<string>('show-view', callback);
    },
    callSources: () => invoke<CallSource[]>('live_call_sources'),
    async notifyUsage(kind, title, body) {
      await invoke<null>('notify_usage', { kind, title, body });
    },
  };
}
