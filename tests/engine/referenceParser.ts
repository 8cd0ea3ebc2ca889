// The transcript line rules written the plain JavaScript way, with JSON.parse, trim and
// Date.parse: the oracle the native parser is checked against line by line.

export interface ReferenceParse {
  events: unknown[];
  skipped: number;
  total: number;
  entrypoint: string | null;
  sessionId: string | null;
  cwd: string | null;
}

// What Claude Code writes as the user's message when the user stops a reply.
const INTERRUPTIONS = new Set(['[Request interrupted by user]', '[Request interrupted by user for tool use]']);

const IGNORED_TYPES = new Set([
  'queue-operation',
  'file-history-snapshot',
  'attachment',
  'last-prompt',
  'mode',
  'summary',
  'progress',
  'ai-title',
]);

// The ISO 8601 forms read as timestamps; Date.parse would also take other shapes.
const ISO_DATE_TIME =
  /^(?:[+-]\d{6}|\d{4})(?:-\d{2}(?:-\d{2})?)?(?:T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:\d{2})?)?$/;

export function referenceTimestamp(value: unknown): number {
  if (typeof value !== 'string' || !ISO_DATE_TIME.test(value) || value.startsWith('-000000')) return 0;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? 0 : ms;
}

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

function isObject(v: Json | undefined): v is { [key: string]: Json } {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// Member access as JavaScript does it on any value (arrays and texts have no such members).
function member(v: Json | undefined, name: string): Json | undefined {
  return isObject(v) && Object.prototype.hasOwnProperty.call(v, name) ? v[name] : undefined;
}

function counter(v: Json | undefined): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

export function referenceParse(text: string): ReferenceParse {
  const out: ReferenceParse = { events: [], skipped: 0, total: 0, entrypoint: null, sessionId: null, cwd: null };
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (line === '') continue;
    out.total++;
    let value: Json;
    try {
      value = JSON.parse(line) as Json;
    } catch {
      out.skipped++;
      continue;
    }
    const entrypoint = member(value, 'entrypoint');
    if (out.entrypoint === null && typeof entrypoint === 'string') out.entrypoint = entrypoint;
    const sessionId = member(value, 'sessionId');
    if (out.sessionId === null && typeof sessionId === 'string') out.sessionId = sessionId;
    const cwd = member(value, 'cwd');
    if (out.cwd === null && typeof cwd === 'string') out.cwd = cwd;
    const type = member(value, 'type');
    const ts = referenceTimestamp(member(value, 'timestamp'));
    const sidechain = member(value, 'isSidechain') === true;
    const message = member(value, 'message');
    if (type === 'assistant') {
      const usage = member(message, 'usage');
      if (usage === null || usage === undefined || typeof usage !== 'object') {
        out.skipped++;
        continue;
      }
      const model = member(message, 'model');
      const id = member(message, 'id');
      const split = member(usage, 'cache_creation');
      out.events.push({
        kind: 'assistant',
        ts,
        model: typeof model === 'string' ? model : 'unknown',
        sidechain,
        usage: {
          input: counter(member(usage, 'input_tokens')),
          output: counter(member(usage, 'output_tokens')),
          cacheRead: counter(member(usage, 'cache_read_input_tokens')),
          cacheWrite: counter(member(usage, 'cache_creation_input_tokens')),
          cacheWrite5m: counter(member(split, 'ephemeral_5m_input_tokens')),
          cacheWrite1h: counter(member(split, 'ephemeral_1h_input_tokens')),
        },
        messageId: typeof id === 'string' ? id : '',
      });
    } else if (type === 'user') {
      if (member(value, 'isCompactSummary') === true) {
        out.events.push({ kind: 'compaction', ts });
        continue;
      }
      const content = member(message, 'content');
      let length = 0;
      let hasText = false;
      let hasToolResult = false;
      const texts: string[] = [];
      if (typeof content === 'string') {
        length = content.length;
        hasText = length > 0;
        if (hasText) texts.push(content);
      } else if (Array.isArray(content)) {
        for (const block of content) {
          const blockText = member(block, 'text');
          if (member(block, 'type') === 'text' && typeof blockText === 'string') {
            length += blockText.length;
            hasText = true;
            texts.push(blockText);
          } else if (member(block, 'type') === 'tool_result') {
            hasToolResult = true;
          }
        }
      }
      out.events.push({
        kind: 'user',
        ts,
        textLength: hasToolResult ? 0 : length,
        isPrompt:
          hasText &&
          !hasToolResult &&
          member(value, 'isMeta') !== true &&
          !texts.every((t) => INTERRUPTIONS.has(t)),
        sidechain,
      });
    } else if (type === 'system') {
      if (member(value, 'subtype') === 'compact_boundary') out.events.push({ kind: 'compaction', ts });
    } else if (typeof type !== 'string' || !IGNORED_TYPES.has(type)) {
      out.skipped++;
    }
  }
  return out;
}
