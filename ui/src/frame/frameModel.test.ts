import { computed } from '@preact/signals';
import { describe, expect, it, vi } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import { createAnalysisCache } from '../history/analysisCache';
import type { CoachConfig, LiveSession, ModelPrice, SessionSummary } from '../records';
import type { CoachedHistory } from '../wasm/coaching';
import type { ListingSince } from '../history/transcriptBackend';
import { fakeAnalyser, fakeHistory, transcriptText } from '../testing/fakeHistory';
import { fakeLiveHost } from '../testing/fakeLive';
import { memoryStorage, row, stubEngine } from '../testing/fakeSettingsStore';
import { PUBLISHED_MODELS_KEY } from '../settings/publishedModels';
import { SETTINGS_KEY } from '../settings/settingsStore';
import type { UpdateStatus } from '../update/updateStatus';
import { createFrameModel, type FrameDeps } from './frameModel';
import { emptyReport, type FrameCoaching } from './historyModel';

const NO_LIMITS = { window: null, week: null };

const config = { megaPasteChars: 15_000 } as CoachConfig;
const catalog = [{ match: 'opus', name: 'Opus', contextWindow: 200_000 }] as ModelPrice[];

/** Hands the scan back as the report's sessions in the order given, with a hygiene of 87. */
function fakeCoaching(): FrameCoaching {
  return {
    coachedHistory: vi.fn((summaries: readonly SessionSummary[]): CoachedHistory => ({
      report: {
        ...emptyReport,
        sessions: [...summaries],
        scores: summaries.map(({ path }) => ({ path, score: null, grade: '—' })),
        hygiene: 87,
      },
      order: summaries.map((_, i) => i),
    })),
    historyFigures: vi.fn(() => ({ hygiene: 87, weekTotals: emptyReport.weekTotals, weekChange: '', daily: emptyReport.daily })),
    gradeText: (score) => (score === null ? '—' : 'B'),
    warmUp: vi.fn(),
    usageReport: vi.fn(() => ({ usage: { windows: [], current: null, week: { totalTokens: 0, costUsd: 0, byFamily: {} } }, windowLimit: null, weekLimit: null, tail: { since: 0, sources: [] } })),
  };
}

function setup(overrides: Partial<FrameDeps> = {}) {
  const history = fakeHistory();
  history.summarizeTranscripts = vi.fn(history.summarizeTranscripts);
  let requestCheck = () => {};
  const deps: FrameDeps = {
    backend: history,
    live: fakeLiveHost().host,
    cache: createAnalysisCache(new IDBFactory()),
    engine: {
      ...fakeAnalyser,
      coachConfig: config,
      builtInModels: () => catalog.map((row) => ({ ...row })),
      isValidPublishedModelList: stubEngine.isValidPublishedModelList,
    },
    coaching: fakeCoaching(),
    storage: memoryStorage(),
    fetchModelList: () => Promise.reject('Could not connect to server (http://127.0.0.1:9/models.json)'),
    updater: {
      checkForUpdate: () => Promise.resolve({ available: false }),
      downloadAndInstallUpdate: () => Promise.resolve(),
    },
    onCheckUpdatesRequested: (callback) => {
      requestCheck = callback;
    },
    now: () => 42,
    whenDrawn: (callback) => callback(),
    onScanShown: () => {},
    ...overrides,
  };
  const model = createFrameModel(deps);
  return { history, model, deps, requestCheck: () => requestCheck() };
}

const ids = (model: ReturnType<typeof setup>['model']) => model.sessions.value.map((s) => s.sessionId);

describe('frame model', () => {
  it('starts on Overview with the default settings, loading until the first scan ends', async () => {
    const { model } = setup();
    expect(model.view.value).toBe('overview');
    expect(model.settings.value).toEqual({ showCost: true, showSubagents: true, keepRemovedSessions: true, desktopNotifications: true, models: catalog, modelsCustomized: false, usageLimits: NO_LIMITS });
    expect(model.loading.value).toBe(true);
    await model.rescan();
    expect(model.loading.value).toBe(false);
  });

  it('coaches each scan in one call and shows what the coaching made of it', async () => {
    const coaching = fakeCoaching();
    const { history, model } = setup({ coaching });
    history.write('p', 'later', transcriptText(300));
    history.write('p', 'earlier', transcriptText(200));

    await model.rescan();
    expect(coaching.coachedHistory).toHaveBeenCalledTimes(1);
    const [summaries, given, now] = vi.mocked(coaching.coachedHistory).mock.calls[0];
    expect([summaries.map((s) => s.sessionId), given, now]).toEqual([['later', 'earlier'], config, 42]);
    expect(ids(model)).toEqual(['later', 'earlier']);
    expect([model.hygiene.value, model.hygieneGrade.value]).toEqual([87, 'B']);
  });

  it('reports a scan and stores what it found only once its outcome is drawn', async () => {
    const drawn: (() => void)[] = [];
    const shown: [number, Promise<void>][] = [];
    const { history, model, deps } = setup({
      whenDrawn: (callback) => drawn.push(callback),
      onScanShown: (tally, _, stored) => shown.push([tally.files, stored]),
    });
    const path = history.write('p', 'a', transcriptText(100));

    await model.rescan();
    expect([shown, await deps.cache.get(`s:${path}`)]).toEqual([[], undefined]);
    drawn.forEach((callback) => callback());
    expect(shown.map(([files]) => files)).toEqual([1]);
    await shown[0][1];
    expect(await deps.cache.get(`s:${path}`)).toBeDefined();
  });

  it('warms the engine up once, and only for a scan the host analyses', async () => {
    const cache = createAnalysisCache(new IDBFactory());
    const earlier = setup({ cache });
    earlier.history.write('p', 'a', transcriptText(100));
    await earlier.model.rescan();
    await vi.waitFor(async () => expect(await cache.get(`s:${earlier.history.analysed[0]}`)).toBeDefined());

    const coaching = fakeCoaching();
    const { model } = setup({ cache, backend: earlier.history, coaching });
    await model.rescan();
    expect(earlier.history.analysed).toHaveLength(1);
    earlier.history.write('p', 'b', transcriptText(200));
    await model.rescan();
    earlier.history.write('p', 'c', transcriptText(300));
    await model.rescan();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(coaching.warmUp).toHaveBeenCalledTimes(1);
  });

  it('coaches a history the store serves whole from what the last report of it kept', async () => {
    const cache = createAnalysisCache(new IDBFactory());
    const storage = memoryStorage();
    const earlier = setup({ cache, storage });
    earlier.history.write('p', 'a', transcriptText(100));
    await earlier.model.rescan();
    await vi.waitFor(async () => expect(await cache.get('history')).toHaveProperty('coaching'));

    const coaching = fakeCoaching();
    const { model } = setup({ cache, storage, backend: earlier.history, coaching });
    await model.rescan();
    expect(coaching.coachedHistory).not.toHaveBeenCalled();
    expect(coaching.historyFigures).toHaveBeenCalledTimes(1);
    expect([ids(model), model.hygiene.value]).toEqual([['a'], 87]);
  });

  it.each([
    { what: 'new rates scan again in place', change: { models: [{ ...catalog[0], inputPerMTok: 9 }] }, scans: 2 },
    { what: 'keeping removed sessions or not scans again in place', change: { keepRemovedSessions: false }, scans: 2 },
    { what: 'the cost display only redraws', change: { showCost: false }, scans: 1 },
    { what: 'the subagent cards only redraw', change: { showSubagents: false }, scans: 1 },
  ])('saves a setting a view changed: $what', async ({ change, scans }) => {
    const { history, model } = setup();
    history.write('p', 'a', transcriptText(100));
    await model.rescan();
    model.changeSettings(change);
    const saved = model.onSave();
    expect(model.loading.value).toBe(false); // the view stays
    await saved;
    expect(history.listings).toHaveLength(scans);
    expect(model.loading.value).toBe(false);
  });

  it('makes the figures that move with the clock at the moment they are asked for', async () => {
    const coaching = fakeCoaching();
    let now = 42;
    const { history, model } = setup({ coaching, now: () => now });
    history.write('p', 'a', transcriptText(100));
    await model.rescan();
    now = 42 + 3 * 86_400_000;
    const figures = model.figuresNow();
    expect(vi.mocked(coaching.historyFigures).mock.calls.at(-1)?.[3]).toBe(now);
    expect([figures.hygiene, figures.hygieneGrade]).toEqual([87, 'B']);
  });

  it('re-renders what shows a setting when it changes, keeping one record', () => {
    const { model } = setup();
    const shown = computed(() => model.settings.value.showCost);
    expect(shown.value).toBe(true);
    model.changeSettings({ showCost: false });
    expect(shown.value).toBe(false);
    expect(model.settings.value).toMatchObject({ showCost: false, showSubagents: true, keepRemovedSessions: true, models: catalog });
  });

  it('names a file it could not read beside the others, and shows a failed scan by its text keeping the last results', async () => {
    const { history, model } = setup();
    history.write('p', 'a', transcriptText(100));
    const broken = history.write('p', 'b', transcriptText(200));
    history.refuse(broken, 'path is outside the Claude projects directory');
    await model.rescan();
    expect(ids(model)).toEqual(['a']);
    expect(model.skipped.value).toEqual([{ path: broken, reason: 'path is outside the Claude projects directory' }]);

    history.write('p', 'c', transcriptText(300));
    history.summarizeTranscripts = () => Promise.reject('could not reach the host: gone');
    await model.rescan();
    expect(model.loadError.value).toBe('could not reach the host: gone');
    expect(ids(model)).toEqual(['a']);

    const next = model.rescan();
    expect([model.loadError.value, model.loading.value]).toEqual([null, true]);
    await next;
    expect(model.loadError.value).toBe('could not reach the host: gone');
  });

  it('shows only the latest scan when scans overlap, loading until none runs', async () => {
    const { history, model } = setup();
    history.write('p', 'a', transcriptText(100));
    const listings: Array<(listing: ListingSince) => void> = [];
    const realListing = history.listTranscriptsSince;
    history.listTranscriptsSince = () => new Promise((resolve) => listings.push(resolve));

    const first = model.rescan();
    const second = model.rescan();
    await vi.waitFor(() => expect(listings).toHaveLength(2));
    listings[1](await realListing(''));
    await second;
    expect([ids(model), model.loading.value]).toEqual([['a'], true]);

    listings[0]({ digest: '[]', entries: [] });
    await first;
    expect([ids(model), model.loading.value]).toEqual([['a'], false]);
  });

  it('checks for an update at start-up once the first scan is drawn, and again on Overview when the tray asks', async () => {
    const answers: Array<(status: UpdateStatus) => void> = [];
    const checkForUpdate = () => new Promise<UpdateStatus>((resolve) => answers.push(resolve));
    const drawn: (() => void)[] = [];
    const { model, requestCheck } = setup({
      updater: { checkForUpdate, downloadAndInstallUpdate: () => Promise.resolve() },
      whenDrawn: (callback) => drawn.push(callback),
    });
    model.start();
    // The scan's outcome, the usage windows' cut of it, then the steps that wait for it to be drawn.
    await vi.waitFor(() => expect(drawn).toHaveLength(3));
    expect(answers).toHaveLength(0);
    drawn.forEach((callback) => callback());
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    answers[0]({ available: true, version: '0.3.0', body: '' });
    await vi.waitFor(() => expect(model.update.status.value?.available).toBe(true));

    model.selectView('settings');
    requestCheck();
    expect([model.view.value, answers.length, model.update.status.value?.available]).toEqual(['overview', 2, true]);
    answers[1]({ available: false });
    await vi.waitFor(() => expect(model.update.status.value).toEqual({ available: false }));
  });

  it('starts the other start-up steps after a while when the first scan takes long', async () => {
    vi.useFakeTimers();
    try {
      const checkForUpdate = vi.fn(() => new Promise<UpdateStatus>(() => {}));
      const { history, model } = setup({ updater: { checkForUpdate, downloadAndInstallUpdate: () => Promise.resolve() } });
      history.listTranscriptsSince = () => new Promise(() => {});
      model.start();
      await vi.advanceTimersByTimeAsync(1_999);
      expect(checkForUpdate).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1);
      expect(checkForUpdate).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows the projects folder the host reads, and why live sessions cannot be followed', async () => {
    const history = fakeHistory();
    history.projectsRoot = async () => '/srv/claude/projects';
    const live = fakeLiveHost();
    live.host.refusal = 'the transcripts cannot be watched: Not a directory';
    const { model } = setup({ backend: history, live: live.host });
    expect(model.projectsFolder.value).toBe('~/.claude/projects');
    model.start();
    await vi.waitFor(() => expect(model.live.problem.value).toBe('the transcripts cannot be watched: Not a directory'));
    expect(model.projectsFolder.value).toBe('/srv/claude/projects');
  });

  it('hands the host the rates and the notification switch, shows what it publishes, and the view a click asks for', async () => {
    const live = fakeLiveHost();
    const { model } = setup({ live: live.host });
    model.changeSettings({ desktopNotifications: false });
    expect(live.follows).toEqual([]); // not before the start-up steps
    model.start();
    await vi.waitFor(() => expect(live.follows).toEqual([{ models: catalog, notifications: false }]));

    const session = { path: '/h/.claude/projects/app/s.jsonl' } as LiveSession;
    live.publish([session]);
    expect(model.live.sessions.value).toEqual([session]);

    const dearer = [{ ...catalog[0], inputPerMTok: 2 }];
    model.changeSettings({ models: dearer });
    model.changeSettings({ desktopNotifications: true });
    model.changeSettings({ showCost: false });
    await vi.waitFor(() => expect(live.follows).toHaveLength(3));
    expect(live.follows.slice(1)).toEqual([
      { models: dearer, notifications: false },
      { models: dearer, notifications: true },
    ]);

    live.click('live');
    expect(model.view.value).toBe('live');
    live.click('elsewhere');
    expect(model.view.value).toBe('live');
  });
});

describe('frame model: published model list and settings store', () => {
  const published = { version: 3, models: [row('Published', 5)] };
  const fresh = { version: 4, models: [row('Fresh', 7)] };
  const mine = [row('Mine', 9)];

  /** The model list of each analysis the scans asked of the host so far, as its rows' names. */
  const summarizedWith = (deps: FrameDeps) =>
    vi.mocked(deps.backend.summarizeTranscripts).mock.calls.map(([, models]) => models.map((r) => r.name).join());

  /** A fetch of the model list that answers, or fails, only when the test says so. */
  function heldFetch() {
    const held: { answer(text: string): void; fail(error: string): void } = { answer: () => {}, fail: () => {} };
    const fetchModelList = () =>
      new Promise<string>((resolve, reject) => {
        held.answer = resolve;
        held.fail = reject;
      });
    return { held, fetchModelList };
  }

  it('takes the stored published rows and the stored settings before anything shows', () => {
    const storage = memoryStorage({
      [PUBLISHED_MODELS_KEY]: JSON.stringify(published),
      [SETTINGS_KEY]: JSON.stringify({ showCost: false, models: mine, modelsCustomized: false, usageLimits: NO_LIMITS }),
    });
    const { model } = setup({ storage });
    expect(model.settings.value).toEqual({ showCost: false, showSubagents: true, keepRemovedSessions: true, desktopNotifications: true, models: published.models, modelsCustomized: false, usageLimits: NO_LIMITS });
  });

  it('scans at once with the list in hand, while the published list is still on its way', async () => {
    const { held, fetchModelList } = heldFetch();
    const { history, model, deps } = setup({ fetchModelList, storage: memoryStorage({ [PUBLISHED_MODELS_KEY]: JSON.stringify(published) }) });
    history.write('p', 'a', transcriptText(100));
    model.start();
    await vi.waitFor(() => expect(ids(model)).toEqual(['a']));
    expect([model.loading.value, summarizedWith(deps)]).toEqual([false, ['Published']]);
    held.fail('Operation timed out after 10000 milliseconds (https://x/models.json)');
  });

  it.each([
    { what: 'a list that prices differently is adopted and scanned again', answer: fresh, models: fresh.models, scans: ['Published', 'Fresh'] },
    { what: 'the same list costs no second scan', answer: published, models: published.models, scans: ['Published'] },
    { what: 'an unusable answer changes nothing', answer: '<html>404</html>', models: published.models, scans: ['Published'] },
  ])('$what', async ({ answer, models, scans }) => {
    const { held, fetchModelList } = heldFetch();
    const { history, model, deps } = setup({ fetchModelList, storage: memoryStorage({ [PUBLISHED_MODELS_KEY]: JSON.stringify(published) }) });
    history.write('p', 'a', transcriptText(100));
    model.start();
    await vi.waitFor(() => expect(model.loading.value).toBe(false));
    held.answer(typeof answer === 'string' ? answer : JSON.stringify(answer));
    // The answer is taken in with promise steps only; a timer's turn sees them all done.
    await new Promise((resolve) => setTimeout(resolve, 20));
    await vi.waitFor(() => expect(model.loading.value).toBe(false));
    expect([model.settings.value.models, summarizedWith(deps), ids(model)]).toEqual([models, scans, ['a']]);
  });

  it('replaces saved rates that lost their form by the published ones, with one notice, still customised', () => {
    const storage = memoryStorage({
      [PUBLISHED_MODELS_KEY]: JSON.stringify(published),
      [SETTINGS_KEY]: JSON.stringify({ models: [7, { match: 'x' }], modelsCustomized: true, usageLimits: NO_LIMITS }),
    });
    const { model } = setup({ storage });
    expect([model.settings.value.models, model.settings.value.modelsCustomized]).toEqual([published.models, true]);
    expect(model.settingsNotice.value).toMatch(/^Your saved model rates could not be read/);
    expect(setup({ storage: memoryStorage({ [SETTINGS_KEY]: JSON.stringify({ models: mine, modelsCustomized: true, usageLimits: NO_LIMITS }) }) }).model.settingsNotice.value).toBeNull();
  });

  it('leaves the models alone while the user’s own rates stand', async () => {
    const storage = memoryStorage({ [SETTINGS_KEY]: JSON.stringify({ models: mine, modelsCustomized: true, usageLimits: NO_LIMITS }) });
    const { model, deps } = setup({ storage, fetchModelList: () => Promise.resolve(JSON.stringify(fresh)) });
    model.start();
    await vi.waitFor(() => expect(storage.map.get(PUBLISHED_MODELS_KEY)).toBe(JSON.stringify(fresh)));
    await vi.waitFor(() => expect(model.loading.value).toBe(false));
    expect([model.settings.value.models, summarizedWith(deps)]).toEqual([mine, []]);
  });

  it('saves an edit as customised in a new list and rescans with it, leaving the old rows alone', async () => {
    const { history, model, deps } = setup();
    history.write('p', 'a', transcriptText(100));
    model.changeSettings({ models: mine });
    const before = model.settings.value.models;
    await model.onEditRate(0, 'inputPerMTok', 12);
    const edited = [{ ...mine[0], inputPerMTok: 12 }];
    expect(JSON.parse(deps.storage.getItem(SETTINGS_KEY) ?? '')).toEqual({ showCost: true, showSubagents: true, keepRemovedSessions: true, desktopNotifications: true, models: edited, modelsCustomized: true, usageLimits: NO_LIMITS });
    expect(summarizedWith(deps)).toEqual(['Mine']);
    expect(vi.mocked(deps.backend.summarizeTranscripts).mock.calls[0][1]).toEqual(edited);
    expect([before, before[0].inputPerMTok]).toEqual([mine, 9]);
  });

  it.each([
    { what: 'the fetched list', fetch: () => Promise.resolve(JSON.stringify(fresh)), stored: {} as Record<string, string>, models: fresh.models },
    { what: 'the stored copy when the fetch fails', fetch: () => Promise.reject('refused'), stored: { [PUBLISHED_MODELS_KEY]: JSON.stringify(published) }, models: published.models },
    { what: 'the built-in catalog when there is neither', fetch: () => Promise.reject('refused'), stored: {}, models: catalog },
  ])('resets the rates to $what, no longer customised, saved and rescanned', async ({ fetch, stored, models }) => {
    const storage = memoryStorage({ ...stored, [SETTINGS_KEY]: JSON.stringify({ models: mine, modelsCustomized: true, usageLimits: NO_LIMITS }) });
    const { history, model, deps } = setup({ storage, fetchModelList: fetch });
    history.write('p', 'a', transcriptText(100));
    await model.onResetModels();
    const expected = { showCost: true, showSubagents: true, keepRemovedSessions: true, desktopNotifications: true, models, modelsCustomized: false, usageLimits: NO_LIMITS };
    expect(model.settings.value).toEqual(expected);
    expect(JSON.parse(storage.map.get(SETTINGS_KEY) ?? '')).toEqual(expected);
    expect(summarizedWith(deps)).toEqual([models.map((r) => r.name).join()]);
  });

  it('says why a full store refused a save, and scans nothing', async () => {
    const storage = memoryStorage();
    storage.refuseWrites = true;
    const { model, deps } = setup({ storage });
    model.changeSettings({ models: mine });
    await model.onSave();
    expect(model.settingsNotice.value).toMatch(/^The settings could not be saved: .*quota/);
    expect(summarizedWith(deps)).toEqual([]);
    storage.refuseWrites = false;
    await model.onSave();
    expect(model.settingsNotice.value).toBeNull();
  });
});
