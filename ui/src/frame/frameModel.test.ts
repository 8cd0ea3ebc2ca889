import { describe, expect, it, vi } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import { createAnalysisCache } from '../history/analysisCache';
import type { Finding } from '../engine';
import type { CoachConfig, ModelPrice, SessionSummary, TranscriptInfo } from '../records';
import { fakeAnalyser, fakeHistory, transcriptText } from '../testing/fakeHistory';
import { createFrameModel, type FrameCoaching, type FrameDeps } from './frameModel';

const config = { megaPasteChars: 15_000 } as CoachConfig;
const catalog = [{ match: 'opus', name: 'Opus', contextWindow: 200_000 }] as ModelPrice[];

function setup(overrides: Partial<FrameDeps> = {}) {
  const history = fakeHistory();
  let requestCheck = () => {};
  const deps: FrameDeps = {
    backend: history,
    cache: createAnalysisCache(new IDBFactory()),
    engine: {
      ...fakeAnalyser,
      coachConfig: config,
      builtInModels: () => catalog.map((row) => ({ ...row })),
      isSdkSession: (summary) => (summary.entrypoint ?? '') === 'sdk-py',
    },
    onCheckUpdatesRequested: (callback) => {
      requestCheck = callback;
    },
    now: () => 42,
    ...overrides,
  };
  const model = createFrameModel(deps);
  return { history, model, requestCheck: () => requestCheck() };
}

const ids = (model: ReturnType<typeof setup>['model']) => model.sessions.value.map((s) => s.sessionId);

describe('frame model', () => {
  it('starts on Overview with the default settings, loading until the first scan ends', async () => {
    const { model } = setup();
    expect(model.view.value).toBe('overview');
    expect(model.settings).toEqual({ showCost: true, showSubagents: true, models: catalog, modelsCustomized: false });
    expect(model.loading.value).toBe(true);
    await model.rescan();
    expect(model.loading.value).toBe(false);
  });

  it('shows the scan oldest first without SDK sessions, and evaluates the coaching over it', async () => {
    const coaching: FrameCoaching = {
      collectFindings: vi.fn((sessions: readonly SessionSummary[]): Finding[] => [
        { ruleId: 'R1', ruleName: 'n', severity: 'high', sessionPaths: sessions.map((s) => s.path), what: '', why: '', fix: '', wastedTokens: 1 },
      ]),
      hygieneScore: vi.fn(() => 87),
    };
    const { history, model } = setup({ coaching });
    history.write('p', 'later', transcriptText(300));
    history.write('p', 'sdk', transcriptText(100, 1, 'sdk-py'));
    history.write('p', 'earlier', transcriptText(200));

    await model.rescan();
    expect(ids(model)).toEqual(['earlier', 'later']);
    expect(coaching.hygieneScore).toHaveBeenCalledWith(model.sessions.value, config, 42);
    expect(model.findings.value[0].sessionPaths).toHaveLength(2);
    expect(model.hygiene.value).toBe(87);
  });

  it('leaves findings empty and hygiene unset without the coaching', async () => {
    const { history, model } = setup();
    history.write('p', 'a', transcriptText(100));
    await model.rescan();
    expect([model.findings.value, model.hygiene.value]).toEqual([[], null]);
  });

  it('shows a failed scan by its text, keeps the last results, and clears the error on the next scan', async () => {
    const { history, model } = setup();
    history.write('p', 'a', transcriptText(100));
    await model.rescan();
    const broken = history.write('p', 'b', transcriptText(200));
    history.refuse(broken, 'path is outside the Claude projects directory');

    await model.rescan();
    expect(model.loadError.value).toBe('path is outside the Claude projects directory');
    expect(ids(model)).toEqual(['a']);

    const next = model.rescan();
    expect([model.loadError.value, model.loading.value]).toEqual([null, true]);
    await next;
    expect(model.loadError.value).toBe('path is outside the Claude projects directory');
  });

  it('shows only the latest scan when scans overlap, loading until none runs', async () => {
    const { history, model } = setup();
    history.write('p', 'a', transcriptText(100));
    const listings: Array<(listing: TranscriptInfo[]) => void> = [];
    const realListing = history.listTranscripts;
    history.listTranscripts = () => new Promise((resolve) => listings.push(resolve));

    const first = model.rescan();
    const second = model.rescan();
    const [entry] = await realListing();
    listings[1]([entry]);
    await second;
    expect([ids(model), model.loading.value]).toEqual([['a'], true]);

    listings[0]([]);
    await first;
    expect([ids(model), model.loading.value]).toEqual([['a'], false]);
  });

  it('switches to Overview when the tray asks for an update check', () => {
    const { model, requestCheck } = setup();
    model.start();
    model.selectView('settings');
    requestCheck();
    expect(model.view.value).toBe('overview');
  });
});
