// engine.wasm's engine facade, as the page calls it through ui/src/wasm: the catalog, the
// thresholds and the analysis key the native build uses.
import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';
import type { ModelPrice, SessionSummary } from '../../ui/src/records';
import type { Engine } from '../../ui/src/wasm/engine';
import { engineFromBytes } from '../../ui/src/wasm/loadEngine';
import { analyze, ownFixtures, wasmFile } from './nativeTool';

let engine: Engine;
beforeAll(async () => {
  ({ engine } = await engineFromBytes(readFileSync(wasmFile())));
});

describe('the engine facade', () => {
  it('hands out the catalog and thresholds as the native records', () => {
    expect(engine.builtInModels()).toHaveLength(34);
    expect(engine.coachConfig.megaPasteChars).toBe(15000);
  });

  it('writes the analysis key compactly: the summary version, then models, then config', () => {
    const models = engine.builtInModels().slice(0, 1);
    const key = engine.analysisKey(models, engine.coachConfig);
    const { summaryVersion } = JSON.parse(key) as { summaryVersion: unknown };
    expect(Number.isInteger(summaryVersion)).toBe(true);
    expect(key).toBe(JSON.stringify({ summaryVersion, models, config: engine.coachConfig }));
  });

  it('rejects a model list that is not a list with its error text', () => {
    const notAList = JSON.parse('{}') as ModelPrice[];
    expect(() => engine.analysisKey(notAList, engine.coachConfig)).toThrow('model list: expected an array');
  });

  it('re-prices the native summaries whose calls are of one model, and no other', () => {
    const [odd, basic, subagent] = ownFixtures().map((file) => JSON.parse(analyze('summary', [file])[0]) as SessionSummary);
    const doubled = engine.builtInModels().map((row) => ({ ...row, outputPerMTok: row.outputPerMTok! * 2 }));
    // The odd fixture's calls name four models and the basic one's three; the subagent's one.
    expect(engine.repriceSummaries([odd, basic, subagent], doubled)).toEqual([null, null, expect.anything()]);
    const [repriced] = engine.repriceSummaries([subagent], doubled);
    expect(repriced!.estCostUsd).toBeGreaterThan(subagent.estCostUsd);
    expect({ ...repriced, estCostUsd: 0 }).toEqual({ ...subagent, estCostUsd: 0 });
  });
});
