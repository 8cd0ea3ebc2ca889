// Transcripts in Claude Code's shape for the coaching checks, and the native tool's reports
// over them.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { analyzeTool } from '../engine/nativeTool';

export const MINUTE = 60_000;
export const DAY = 24 * 60 * MINUTE;
// 2026-03-10T17:00:00Z: the 30 days before it span New York's switch to summer time.
export const NOW = Date.UTC(2026, 2, 10, 17);

/** The native tool's history, usage windows or live report, as JSON text. */
export function nativeReport(mode: 'history' | 'windows' | 'live' | 'live-session', target: string, now: number): string {
  return execFileSync(analyzeTool(), [mode, '--now', String(now), target], { encoding: 'utf8' }).trim();
}

/** Writes one transcript in Claude Code's shape, a line per call. */
export class Transcript {
  private readonly lines: string[] = [];
  private calls = 0;

  constructor(private readonly entrypoint = 'cli') {}

  prompt(ts: number, length = 20): this {
    this.lines.push(
      JSON.stringify({
        type: 'user',
        entrypoint: this.entrypoint,
        timestamp: new Date(ts).toISOString(),
        message: { role: 'user', content: 'x'.repeat(length) },
      }),
    );
    return this;
  }

  reply(ts: number, cacheRead: number, cacheWrite: number): this {
    this.calls++;
    this.lines.push(
      JSON.stringify({
        type: 'assistant',
        timestamp: new Date(ts).toISOString(),
        message: {
          id: `msg_${this.calls}`,
          model: 'claude-sonnet-4-5-20250929',
          usage: {
            input_tokens: 100,
            output_tokens: 50,
            cache_read_input_tokens: cacheRead,
            cache_creation_input_tokens: cacheWrite,
            cache_creation: { ephemeral_5m_input_tokens: cacheWrite },
          },
        },
      }),
    );
    return this;
  }

  /** A prompt and its reply a minute later. */
  turn(ts: number, cacheRead: number, cacheWrite: number, promptLength = 20): this {
    return this.prompt(ts, promptLength).reply(ts + MINUTE, cacheRead, cacheWrite);
  }

  writeTo(file: string): string {
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, this.lines.join('\n') + '\n');
    return file;
  }
}

/** A history that sets off every rule: restarts, marathons, pastes, idling, a kitchen sink. */
export function writeHistory(root: string): void {
  const day = NOW - 3 * DAY;
  new Transcript().turn(day, 0, 30_000).writeTo(join(root, 'app', 'restart-a.jsonl'));
  new Transcript().turn(day + 10 * MINUTE, 0, 25_000).writeTo(join(root, 'app', 'restart-b.jsonl'));

  // 16 turns, 9 of them past 70% of the 200k window, and one idle gap of 8 minutes.
  const marathon = new Transcript();
  for (let i = 0; i < 16; i++) {
    const start = day + 2 * 60 * MINUTE + i * 3 * MINUTE + (i >= 10 ? 8 * MINUTE : 0);
    marathon.turn(start, i < 9 ? 150_000 : 50_000, i === 10 ? 30_000 : 1_000);
  }
  marathon.writeTo(join(root, 'lib', 'marathon.jsonl'));

  new Transcript().turn(day + DAY, 0, 2_000, 16_000).turn(day + DAY + 2 * MINUTE, 2_000, 100)
    .writeTo(join(root, 'lib', 'paste.jsonl'));

  // 41 turns six minutes apart: a four-hour kitchen sink.
  const sink = new Transcript();
  for (let i = 0; i < 41; i++) sink.turn(NOW - 10 * DAY + i * 6 * MINUTE, 1_000, 1_000);
  sink.writeTo(join(root, 'ops', 'sink.jsonl'));

  // Last week's big session: past two million tokens, never a subagent.
  new Transcript().turn(NOW - 9 * DAY, 2_000_000, 5_000).writeTo(join(root, 'ops', 'bulk.jsonl'));
  new Transcript('sdk-py').turn(day, 0, 50_000).writeTo(join(root, 'ops', 'script.jsonl'));
}
