// Writes a synthetic Claude Code history for the page's scan benchmark:
//   node bench/page/generate_history.mjs <home> [totalMB=500] [files=2000] [subagentShare=0.3]
// creates <home>/.claude/projects/<project>/<session>.jsonl, and for a share of the sessions one
// to three subagent transcripts <project>/<session>/subagents/agent-<id>.jsonl, as Claude Code
// 2.1 writes them (on top of `files`; their bytes count in totalMB). The lines have the shapes
// of real transcripts (prompts, assistant calls with usage, tool results carrying most of the
// bytes, escapes and non-ASCII text), so parsing costs what it would on a real history.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [home, totalMB = '500', fileCount = '2000', subagentShareArg = '0.3'] = process.argv.slice(2);
if (home === undefined) {
  console.error('usage: generate_history.mjs <home> [totalMB] [files]');
  process.exit(2);
}

let state = 0x2545f491;
function random() {
  state ^= state << 13;
  state ^= state >>> 17;
  state ^= state << 5;
  return (state >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const uuid = () =>
  Array.from({ length: 32 }, () => Math.floor(random() * 16).toString(16))
    .join('')
    .replace(/^(.{8})(.{4})(.{4})(.{4})/, '$1-$2-$3-$4-');

const models = ['claude-opus-4-5-20251101', 'claude-sonnet-4-5-20250929', 'claude-haiku-4-5-20251001'];
const words = ['const', 'return', 'function', 'import', 'export', 'value', 'token', 'cache', 'résumé', 'naïve', '—', 'Größe', '日本語', '✓'];
function prose(chars) {
  let text = '';
  while (text.length < chars) text += `${pick(words)}${random() < 0.1 ? '\n' : ' '}${random() < 0.05 ? '"quoted" ' : ''}`;
  return text;
}

// A subagent's transcript: every line a sidechain line carrying the parent's session id, its
// calls on the subagent's own model.
function session(project, sessionId, targetBytes, startMs, subagent = false) {
  const common = { isSidechain: subagent, userType: 'external', cwd: `/home/dev/${project}`, sessionId, version: subagent ? '2.1.3' : '2.0.14', gitBranch: 'main' };
  const lines = [];
  let bytes = 0;
  let t = startMs;
  let parentUuid = null;
  const push = (record) => {
    const uuidValue = uuid();
    const line = JSON.stringify({ parentUuid, ...common, ...record, uuid: uuidValue, timestamp: new Date(t).toISOString() });
    parentUuid = uuidValue;
    lines.push(line);
    bytes += Buffer.byteLength(line) + 1;
  };
  const model = subagent ? models[2] : pick(models);
  let context = 12_000;
  while (bytes < targetBytes) {
    t += 30_000 + Math.floor(random() * 600_000);
    push({ type: 'user', entrypoint: 'cli', message: { role: 'user', content: prose(40 + random() * 400) } });
    for (let call = 0; call < 1 + Math.floor(random() * 6) && bytes < targetBytes; call++) {
      t += 2_000 + Math.floor(random() * 20_000);
      const write = Math.floor(random() * 4_000);
      context += write;
      const toolId = `toolu_${uuid().replaceAll('-', '')}`;
      push({
        type: 'assistant',
        requestId: `req_${uuid().replaceAll('-', '')}`,
        message: {
          id: `msg_${uuid().replaceAll('-', '')}`,
          type: 'message',
          role: 'assistant',
          model,
          content: [
            { type: 'text', text: prose(100 + random() * 600) },
            { type: 'tool_use', id: toolId, name: 'Read', input: { file_path: `/home/dev/${project}/src/file${call}.ts` } },
          ],
          stop_reason: 'tool_use',
          stop_sequence: null,
          usage: {
            input_tokens: 3 + Math.floor(random() * 10),
            cache_creation_input_tokens: write,
            cache_read_input_tokens: context,
            cache_creation: { ephemeral_5m_input_tokens: write, ephemeral_1h_input_tokens: 0 },
            output_tokens: 50 + Math.floor(random() * 1_500),
            service_tier: 'standard',
          },
        },
      });
      t += 500;
      push({
        type: 'user',
        message: { role: 'user', content: [{ tool_use_id: toolId, type: 'tool_result', content: prose(1_000 + random() * 5_000) }] },
        toolUseResult: { type: 'text' },
      });
    }
  }
  return `${lines.join('\n')}\n`;
}

const files = Number(fileCount);
const subagentShare = Number(subagentShareArg);
// A subagent transcript is a fifth of a session's size on average; the sessions shrink so that
// the whole stays near totalMB.
const SUBAGENT_SIZE = 0.2;
const average = (Number(totalMB) * 1_000_000) / files / (1 + subagentShare * 2 * SUBAGENT_SIZE);
const projects = Array.from({ length: 40 }, (_, i) => `-home-dev-project-${i}`);
let written = 0;
let subagentFiles = 0;
for (let i = 0; i < files; i++) {
  const project = projects[i % projects.length];
  const dir = join(home, '.claude', 'projects', project);
  mkdirSync(dir, { recursive: true });
  // Sizes spread from a tenth to twice the average, as real histories mix short and long sessions.
  const target = average * (0.1 + 1.9 * random());
  const started = Date.UTC(2026, 0, 1) + i * 3_600_000;
  const sessionId = uuid();
  const text = session(project, sessionId, target, started);
  writeFileSync(join(dir, `${sessionId}.jsonl`), text);
  written += Buffer.byteLength(text);
  if (random() >= subagentShare) continue;
  const folder = join(dir, sessionId, 'subagents');
  mkdirSync(folder, { recursive: true });
  for (let k = 1 + Math.floor(random() * 3); k > 0; k--) {
    const agent = session(project, sessionId, target * SUBAGENT_SIZE * (0.5 + random()), started + 60_000, true);
    writeFileSync(join(folder, `agent-${uuid().slice(0, 7)}.jsonl`), agent);
    written += Buffer.byteLength(agent);
    subagentFiles++;
  }
}
console.log(`${files} sessions and ${subagentFiles} subagent files, ${(written / 1e6).toFixed(1)} MB under ${join(home, '.claude', 'projects')}`);
