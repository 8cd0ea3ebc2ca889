import { describe, expect, it } from 'vitest';
import { BUILT_IN, memoryStorage, row } from '../testing/fakeSettingsStore';
import type { Settings } from './settings';
import { loadSettings, saveSettings, SETTINGS_KEY } from './settingsStore';

const DEFAULTS = [row('Published')];
const MINE = [{ ...row('Mine'), inputPerMTok: null }];

describe('loadSettings', () => {
  const cases: { stored: string | null; showCost: boolean; showSubagents: boolean; customized: boolean; mine: boolean }[] = [
    { stored: null, showCost: true, showSubagents: true, customized: false, mine: false },
    { stored: '', showCost: true, showSubagents: true, customized: false, mine: false },
    { stored: '{"showCost":fal', showCost: true, showSubagents: true, customized: false, mine: false },
    { stored: 'null', showCost: true, showSubagents: true, customized: false, mine: false },
    { stored: '[false]', showCost: true, showSubagents: true, customized: false, mine: false },
    { stored: '{"showCost":"false","showSubagents":0}', showCost: true, showSubagents: true, customized: false, mine: false },
    { stored: '{"showCost":false,"showSubagents":false}', showCost: false, showSubagents: false, customized: false, mine: false },
    { stored: JSON.stringify({ models: MINE, modelsCustomized: false }), showCost: true, showSubagents: true, customized: false, mine: false },
    { stored: JSON.stringify({ models: MINE, modelsCustomized: 'true' }), showCost: true, showSubagents: true, customized: false, mine: false },
    { stored: JSON.stringify({ models: [], modelsCustomized: true }), showCost: true, showSubagents: true, customized: true, mine: false },
    { stored: JSON.stringify({ models: { 0: MINE[0] }, modelsCustomized: true }), showCost: true, showSubagents: true, customized: true, mine: false },
    { stored: JSON.stringify({ models: MINE, modelsCustomized: true, showCost: false }), showCost: false, showSubagents: true, customized: true, mine: true },
  ];
  it.each(cases)('reads $stored', ({ stored, showCost, showSubagents, customized, mine }) => {
    const storage = memoryStorage(stored === null ? {} : { [SETTINGS_KEY]: stored });
    const settings = loadSettings(storage, DEFAULTS);
    expect(settings).toEqual({
      showCost,
      showSubagents,
      keepRemovedSessions: true,
      desktopNotifications: true,
      models: mine ? MINE : DEFAULTS,
      modelsCustomized: customized,
      usageLimits: { window: null, week: null },
    });
  });

  it.each([
    ['{"usageLimits":{"window":{"amount":2000000,"unit":"tokens"},"week":{"amount":40.5,"unit":"usd"}}}', { amount: 2e6, unit: 'tokens' }, { amount: 40.5, unit: 'usd' }],
    ['{"usageLimits":{"window":{"amount":0,"unit":"tokens"},"week":{"amount":5,"unit":"eur"}}}', null, null],
    ['{"usageLimits":{"window":{"amount":"5","unit":"usd"},"week":null}}', null, null],
    ['{"usageLimits":[1]}', null, null],
  ])('reads the usage limits of %s', (stored, window, week) => {
    expect(loadSettings(memoryStorage({ [SETTINGS_KEY]: stored }), DEFAULTS).usageLimits).toEqual({ window, week });
  });

  it.each([
    ['keepRemovedSessions', '{"keepRemovedSessions":false}', false],
    ['keepRemovedSessions', '{"keepRemovedSessions":"no"}', true],
    ['keepRemovedSessions', '{}', true],
    ['desktopNotifications', '{"desktopNotifications":false}', false],
    ['desktopNotifications', '{"desktopNotifications":0}', true],
    ['desktopNotifications', '{}', true],
  ] as const)('reads %s from %s', (field, stored, on) => {
    expect(loadSettings(memoryStorage({ [SETTINGS_KEY]: stored }), DEFAULTS)[field]).toBe(on);
  });

  it('hands out a copy of the default list, so editing the settings leaves it alone', () => {
    const defaults = [row('Published')];
    const settings = loadSettings(memoryStorage(), defaults);
    settings.models[0].inputPerMTok = 99;
    expect(defaults[0].inputPerMTok).toBe(1);
  });

  it('treats unreadable storage as empty', () => {
    const throwing = { getItem: () => { throw new DOMException('denied', 'SecurityError'); }, setItem: () => undefined };
    expect(loadSettings(throwing, BUILT_IN).models).toEqual(BUILT_IN);
  });
});

describe('saveSettings', () => {
  it('writes all seven fields as compact JSON, and loads back what it wrote', () => {
    const storage = memoryStorage();
    const mine = [row('Mine', 7)];
    const settings: Settings = {
      modelsCustomized: true,
      models: mine,
      showSubagents: false,
      showCost: true,
      keepRemovedSessions: false,
      desktopNotifications: false,
      usageLimits: { window: { amount: 1.5e6, unit: 'tokens' }, week: null },
    };
    saveSettings(storage, settings);
    expect(storage.map.get(SETTINGS_KEY)).toBe(
      `{"showCost":true,"showSubagents":false,"keepRemovedSessions":false,"desktopNotifications":false,"models":${JSON.stringify(mine)},"modelsCustomized":true,"usageLimits":{"window":{"amount":1500000,"unit":"tokens"},"week":null}}`,
    );
    expect(loadSettings(storage, DEFAULTS)).toEqual(settings);
  });

  it('lets a full store reach the caller', () => {
    const storage = memoryStorage();
    storage.refuseWrites = true;
    expect(() => saveSettings(storage, loadSettings(storage, DEFAULTS))).toThrow('quota');
  });
});
