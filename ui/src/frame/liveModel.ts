import { signal, type ReadonlySignal } from '@preact/signals';
import type { LiveHost } from '../live/liveHost';
import type { LiveSession, ModelPrice } from '../records';
import { failureText } from './failureText';

/** What the Live Coach shows: the host's latest list, or why there is none. */
export interface LiveModel {
  /** The host's latest list: main sessions first, then subagents, latest first in each. */
  readonly sessions: ReadonlySignal<LiveSession[]>;
  /** Why live sessions cannot be followed, once the watch has failed to start; null otherwise. */
  readonly problem: ReadonlySignal<string | null>;
  /** Subscribes to the host's lists, then starts following under these settings. */
  start(models: readonly ModelPrice[], notifications: boolean): Promise<void>;
  /** Hands changed settings to the host once started (before, start takes them). */
  follow(models: readonly ModelPrice[], notifications: boolean): Promise<void>;
}

export function createLiveModel(host: LiveHost): LiveModel {
  const sessions = signal<LiveSession[]>([]);
  const problem = signal<string | null>(null);
  let started = false;

  async function follow(models: readonly ModelPrice[], notifications: boolean): Promise<void> {
    try {
      await host.follow(models, notifications);
      problem.value = null;
    } catch (failure) {
      // The history still works; the Live Coach says why it stays empty.
      problem.value = failureText(failure);
    }
  }

  return {
    sessions,
    problem,
    async start(models, notifications) {
      started = true;
      try {
        await host.onSessions((list) => {
          sessions.value = list;
        });
      } catch (failure) {
        problem.value = failureText(failure);
        return;
      }
      await follow(models, notifications);
    },
    async follow(models, notifications) {
      if (started) await follow(models, notifications);
    },
  };
}
