// A test double of the host's live tracker: it records what the page hands it, and the test
// publishes lists and notification clicks through it; the usage warnings it shows are kept.
import type { LiveHost } from '../live/liveHost';
import type { LiveSession, ModelPrice } from '../records';

export function fakeLiveHost() {
  const follows: { models: readonly ModelPrice[]; notifications: boolean }[] = [];
  let publishList: (sessions: LiveSession[]) => void = () => {};
  let showView: (view: string) => void = () => {};
  const notices: { kind: 'window' | 'week'; title: string; body: string }[] = [];
  const host: LiveHost & { refusal: string | null } = {
    refusal: null,
    async onSessions(onList) {
      publishList = onList;
    },
    async follow(models, notifications) {
      follows.push({ models, notifications });
      if (host.refusal !== null) throw host.refusal;
    },
    async onShowView(callback) {
      showView = callback;
    },
    async callSources() {
      return [];
    },
    async notifyUsage(kind, title, body) {
      notices.push({ kind, title, body });
    },
  };
  return {
    host,
    follows,
    notices,
    publish: (sessions: LiveSession[]) => publishList(sessions),
    click: (view: string) => showView(view),
  };
}
