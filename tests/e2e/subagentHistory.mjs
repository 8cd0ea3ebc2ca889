// A small history in Claude Code's own layouts for the figures that need more than one file per
// session: a session with a subagent transcript on another model (Claude Code 2.1's
// <session>/subagents/ folder), an older session with an older-style agent-*.jsonl beside it, a
// subagent transcript whose session is gone, and a file without timestamps. The main session
// switches model inside a turn, makes one call past Sonnet 4.5's long-context threshold, and is
// interrupted twice.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

const MINUTE = 60_000;
const DAY = 24 * 60 * MINUTE;

/** The sessions of the history, as the coached history must see them (sorted by start). */
export const SUBAGENT_HISTORY = {
  main: { sessionId: 's-main', totalTokens: 2_243_700, sidechainTokens: 15_000, estCostUsd: 2.17, turnCount: 3 },
  old: { sessionId: 's-old', totalTokens: 4_000, sidechainTokens: 2_000, estCostUsd: 0.036, turnCount: 1 },
  orphan: { sessionId: 'agent-c3', totalTokens: 1_000, sidechainTokens: 1_000, estCostUsd: 0.0038, turnCount: 1 },
  undated: { sessionId: 's-notime', totalTokens: 20, sidechainTokens: 0, estCostUsd: 0.0003, turnCount: 1, startTs: 0 },
};

function usage(input, output, cacheRead = 0, cacheWrite = 0) {
  return {
    input_tokens: input,
    output_tokens: output,
    cache_read_input_tokens: cacheRead,
    cache_creation_input_tokens: cacheWrite,
    cache_creation: { ephemeral_5m_input_tokens: cacheWrite, ephemeral_1h_input_tokens: 0 },
  };
}

/** The lines of one transcript; `ts` null leaves a line without a timestamp. */
function lines(sessionId, sidechain = false) {
  const out = [];
  const common = (ts) => ({ sessionId, isSidechain: sidechain, entrypoint: 'cli', ...(ts === null ? {} : { timestamp: new Date(ts).toISOString() }) });
  const self = {
    prompt(ts, content = 'Refactor the parser and keep the tests green.') {
      out.push(JSON.stringify({ type: 'user', ...common(ts), message: { role: 'user', content } }));
      return self;
    },
    reply(ts, id, model, u) {
      const message = { id, role: 'assistant', model, content: [{ type: 'text', text: 'Done.' }], usage: u };
      out.push(JSON.stringify({ type: 'assistant', ...common(ts), message }));
      return self;
    },
    writeTo(file) {
      mkdirSync(dirname(file), { recursive: true });
      writeFileSync(file, `${out.join('\n')}\n`);
      return file;
    },
  };
  return self;
}

/** Writes the history into the projects folder `root`, its times relative to `now`. */
export function writeSubagentHistory(root, now) {
  const app = join(root, 'app');
  const t = now - 2 * DAY;
  lines('s-main')
    .prompt(t)
    .reply(t + 10_000, 'm1', 'claude-opus-4-8', usage(1_000, 2_000, 0, 10_000))
    .reply(t + 20_000, 'm2', 'claude-haiku-4-5-20251001', usage(500, 1_000))
    .prompt(t + MINUTE, '[Request interrupted by user]')
    .prompt(t + 5 * MINUTE)
    .reply(t + 5 * MINUTE + 10_000, 'm3', 'claude-sonnet-4-5-20250929', usage(150_000, 4_000, 60_000))
    .prompt(t + 6 * MINUTE, [{ type: 'text', text: '[Request interrupted by user for tool use]' }])
    .prompt(t + 10 * MINUTE)
    .reply(t + 10 * MINUTE + 10_000, 'm4', 'claude-opus-4-8', usage(100, 100, 2_000_000))
    .writeTo(join(app, 's-main.jsonl'));
  lines('s-main', true)
    .prompt(t + 30_000, 'Find where the tokenizer is built.')
    .reply(t + 40_000, 'a1', 'claude-haiku-4-5-20251001', usage(2_000, 3_000, 10_000))
    .writeTo(join(app, 's-main', 'subagents', 'agent-a1.jsonl'));

  const old = now - 9 * DAY;
  lines('s-old').prompt(old).reply(old + 10_000, 'o1', 'claude-opus-4-5-20251101', usage(1_000, 1_000)).writeTo(join(app, 's-old.jsonl'));
  lines('s-old', true)
    .prompt(old + 20_000, 'Read through these files.')
    .reply(old + 30_000, 'b1', 'claude-haiku-4-5-20251001', usage(1_000, 1_000))
    .writeTo(join(app, 'agent-b2.jsonl'));

  const orphan = now - DAY;
  lines('s-gone', true)
    .prompt(orphan, 'Search the logs.')
    .reply(orphan + 10_000, 'c1', 'claude-haiku-4-5-20251001', usage(300, 700))
    .writeTo(join(app, 's-gone', 'subagents', 'agent-c3.jsonl'));

  lines('s-notime').prompt(null).reply(null, 'n1', 'claude-opus-4-8', usage(10, 10)).writeTo(join(app, 's-notime.jsonl'));
}
