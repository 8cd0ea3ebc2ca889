// Transcript lines that probe the edges of JSON.parse, trim and the member rules: fixed cases
// and seeded random mutations of realistic lines.

// JSON value texts, valid and not, each tried where message.content and a counter stand.
const VALUES = [
  '0', '-0', '01', '1.', '.5', '1e', '1e+', '1E-2', '-', '+1', '1.5e308', '1e309', '-1e309',
  '123456789012345678901234567890', '0.1', '2.2250738585072014e-308', '5e-324', '4.9e-325',
  '9007199254740993', '1.7976931348623157e308', '0.30000000000000004', '-12.5e-1', '1e-7',
  '"plain"', '""', '"\\u12"', '"\\u12G4"', '"\\uD800"', '"\\udc00x\\ud800"', '"\\/"', '"\\a"',
  '"\u007f"', '"\u0001"', '"tab\there"', '"\\t\\n\\r\\b\\f\\"\\\\"', '"é😀中\u2028"',
  '"\\ud83d\\ude00"', '"\\uD83D\\uDE00\\uD83D"', '"unterminated', '"\\"', '"\\u00e9"',
  'true', 'false', 'null', 'True', 'nul', 'nulll', 'tru e', 'NaN', 'Infinity', 'undefined',
  '[]', '[,]', '[1,]', '[1 2]', '{}', '{"a"}', '{"a":}', '{"a":1,}', '{1:2}', "{'a':1}",
  '[[[]]]', '[ 1 , 2 ]', '[\t1\r]', '[\u000b1]', '[\u00a01]', '{"a":1 ,"a":[2]}',
  '{ "a" : 1 , "b" :\t[ ] }', '{"a"\r:{ "b" : "c" }}', '{"a" :}', '{"a" 1}',
  '[{"type":"text","text":"a"},{"type":"text","text":"bc"}]',
  '[{"type":"text","text":"x"},{"type":"tool_result","content":[{"type":"text","text":"y"}]}]',
  '[{"text":"late type","type":"text"},{"type":"text","text":1},{"type":"text","text":"😀","text":"ab"}]',
  '[{"type":"te\\u0078t","text":"escaped type"},[{"type":"text","text":"nested array"}],"text"]',
  '[' .repeat(2000) + ']'.repeat(2000),
  '[' .repeat(2000) + ']'.repeat(1999),
  '{"a":'.repeat(500) + '1' + '}'.repeat(500),
];

const TIMESTAMPS = [
  '2025-06-01T12:34:56.789Z', '2025-06-01', '2025-06', '2025', '+002025-06-01T00:00:00Z',
  '-000001-01-01T00:00:00Z', '-000000-01-01T00:00:00Z', '2025-06-01T12:34Z', '2025-06-01T12:34:56Z',
  '2025-06-01T12:34:56.7Z', '2025-06-01T12:34:56.123456789Z', '2025-06-01T12:34:56.Z',
  '2025-06-01T12:34:56+02:00', '2025-06-01T12:34:56+0200', '2025-06-01T12:34:56-23:59',
  '2025-06-01T12:34:56+24:00', '2025-06-01t12:34:56z', '2025-06-01 12:34:56Z', '2025-02-30T00:00:00Z',
  '2025-13-01', '2025-00-01', '2025-06-00', '2025-06-32', '2025-06-01T24:00:00Z', '2025-06-01T24:00:01Z',
  '2025-06-01T23:60:00Z', '2025-06-01T23:59:60Z', '2025-06-01T12Z', '2025-06-01T12:34:56.789',
  '2025-06-01T12:34', '2025-03-09T02:30:00', '2025-11-02T01:30:00', '2025-06-01T24:00:00',
  '+275760-09-13T00:00:00Z', '+275760-09-13T00:00:00.001Z', '-271821-04-20T00:00:00Z',
  '-271821-04-19T23:59:59.999Z', '2025-06-01Z', '0000-01-01T00:00:00Z', '1969-12-31T23:59:59.999Z',
  '2025-06T10:00Z', '2025T10:00Z', ' 2025-06-01', '2025-06-01T12:34:56.789Z ', '', '1e3',
];

// Characters JavaScript's trim removes, and some it keeps.
const SPACES = [' ', '\t', '\r', '\u000b', '\u000c', '\u00a0', '\u1680', '\u2000', '\u200a', '\u2028',
  '\u2029', '\u202f', '\u205f', '\u3000', '\ufeff', '\u0085', '\u180e', '\u200b'];

export function fixedTrickyLines(): string[] {
  const lines: string[] = [];
  for (const v of VALUES) {
    lines.push(`{"type":"user","message":{"role":"user","content":${v}},"timestamp":"2025-06-01T00:00:00Z"}`);
    lines.push(`{"type":"assistant","message":{"model":"claude-opus-4-6","usage":{"input_tokens":${v},"output_tokens":3}}}`);
    lines.push(v);
  }
  for (const t of TIMESTAMPS) lines.push(`{"type":"user","message":{"content":"t"},"timestamp":${JSON.stringify(t)}}`);
  for (const s of SPACES) {
    lines.push(`${s}{"type":"user","message":{"content":"spaced"}}${s}`);
    lines.push(`{"type":"user","message":${s}{"content":"inner"}}`);
  }
  return lines;
}

// A small deterministic generator (mulberry32), so a failure can be replayed.
function random(start: number): () => number {
  let a = start >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const MUTATION_ALPHABET = '{}[]",:\\ 0123456789-.eEtrufalsn\u00e9\u2028😀';

/** Lines of `source` with a few random edits each: deletions, insertions, swaps. */
export function mutatedLines(source: readonly string[], count: number, start: number): string[] {
  const next = random(start);
  const pick = (n: number): number => Math.floor(next() * n);
  const lines: string[] = [];
  for (let i = 0; i < count; i++) {
    let line = source[pick(source.length)];
    const edits = 1 + pick(3);
    for (let e = 0; e < edits; e++) {
      const at = pick(line.length + 1);
      const what = pick(3);
      const char = [...MUTATION_ALPHABET][pick([...MUTATION_ALPHABET].length)];
      if (what === 0) line = line.slice(0, at) + line.slice(at + 1);
      else if (what === 1) line = line.slice(0, at) + char + line.slice(at);
      else line = line.slice(0, at) + char + line.slice(at + 1);
    }
    lines.push(line.replace(/\n/g, ''));
  }
  return lines;
}
