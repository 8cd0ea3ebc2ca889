// End to end: every coaching rule's fixed words, name, why and fix, exactly as the finding
// cards on the Overview show them. Three fixture homes each bring up to three findings, so
// all seven rules reach the Overview's top three somewhere.
import { test, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { DAY, MINUTE, launchChromium, makeHome, repeat, startDevserver, transcript, writeTranscript } from './harness.mjs';

const WORDS = {
  R1: {
    name: 'Cache-cold restart',
    why: 'A fresh session starts with a cold cache — everything the old session had cached gets re-written at 1.25–2x the normal input price.',
    fix: 'Resume instead of restarting: in the VS Code Claude Code panel, click the session history (clock icon) and pick the last session in this project — the warm cache is reused for free. If the panel is closed, reopen it from the sidebar.',
  },
  R2: {
    name: 'Marathon session',
    why: 'Deep-context turns re-send everything on every reply. Even at cache-read prices the excess adds up, and answer quality drops as the context bloats.',
    fix: 'Run /compact when you finish a sub-task, or /clear + a fresh session when you switch topics. One task per session is the cheapest habit there is.',
  },
  R3: {
    name: 'The mega-paste',
    why: 'Pasted text lives in your prompt forever — it is re-sent with every subsequent turn of the session. A file read is cached once and referenced cheaply.',
    fix: 'Save big content to a file in the project and say "read <filename>" instead of pasting. For logs, paste only the relevant lines.',
  },
  R4: {
    name: 'Never compacts',
    why: 'Without /compact, a long session carries every old tool call and dead end along on every turn — pure cost with zero benefit.',
    fix: 'When you finish a sub-task in a long session, type /compact. When you switch to an unrelated task, type /clear (or start a new session).',
  },
  R5: {
    name: 'Cold-cache idling',
    why: 'Cache entries live ~5 minutes. After a coffee break the whole context is re-cached at 1.25–2x the normal input price.',
    fix: 'Group your questions instead of trickling them, and wrap up a thread before stepping away.',
  },
  R6: {
    name: 'Kitchen-sink session',
    why: 'Every turn pays for the entire accumulated context, including tasks you finished hours ago. Focus also degrades: the model juggles all of it at once.',
    fix: 'Start a new session per task (it costs nothing — the project files re-cache quickly). Use /clear when you pivot topics mid-session.',
  },
  R7: {
    name: 'No subagent use',
    why: 'Search results and bulk file reads done in the main conversation stay in your context for the rest of the session. A subagent does the digging and reports back only the answer.',
    fix: 'For "find where X happens" or "read through these files" work, say: "use a subagent to search for …". Claude handles the rest.',
  },
};

const now = Date.now();

/** Each home: the transcripts that set its rules off, and the Overview's cards, most wasteful first. */
const HOMES = [
  {
    label: 'a restart, a paste and a cold gap',
    rules: ['R1', 'R5', 'R3'],
    write(home) {
      const first = transcript('first000-0000', now - 2 * DAY, repeat(2, {}));
      writeTranscript(home, 'alpha/first000-0000.jsonl', first.lines);
      const restart = transcript('restart0-0000', first.endMs + 10 * MINUTE, [{ cacheWrite: 30_000 }, {}]);
      writeTranscript(home, 'alpha/restart0-0000.jsonl', restart.lines);
      writeTranscript(home, 'beta/paste000-0000.jsonl', transcript('paste000-0000', now - DAY, [{ prompt: 20_000 }, {}]).lines);
      const idle = transcript('cold0000-0000', now - 3 * DAY, [{}, { gapMs: 10 * MINUTE, cacheWrite: 25_000 }]);
      writeTranscript(home, 'gamma/cold0000-0000.jsonl', idle.lines);
    },
  },
  {
    label: 'one long session deep in its context once, over two million tokens',
    rules: ['R2', 'R4', 'R7'],
    write(home) {
      const turns = [...repeat(14, { cacheRead: 135_000 }), { cacheRead: 150_000 }];
      writeTranscript(home, 'alpha/long0000-0000.jsonl', transcript('long0000-0000', now - DAY, turns).lines);
    },
  },
  {
    label: 'a four-hour session of forty deep turns',
    // Marathon counts the session's excess context; Kitchen-sink, which measures the same
    // tokens, counts none and so comes after Never compacts.
    rules: ['R2', 'R4', 'R6'],
    write(home) {
      // 6.5 minutes a turn, each prompt half a minute after the last reply: no idle gap.
      const turns = repeat(40, { cacheRead: 150_000, replyAfterMs: 6 * MINUTE, gapMs: MINUTE / 2 });
      writeTranscript(home, 'alpha/sink0000-0000.jsonl', transcript('sink0000-0000', now - DAY, turns).lines);
    },
  },
];

describe("the finding cards carry each rule's words", () => {
  let browser;
  after(() => browser?.close());

  for (const { label, rules, write } of HOMES) {
    test(`over ${label}: ${rules.join(', ')}`, async () => {
      const home = makeHome();
      write(home.path);
      const server = await startDevserver(home.path);
      try {
        browser ??= await launchChromium();
        const page = await browser.context.newPage();
        await page.goto(server.url);
        await page.getByRole('heading', { name: 'Hygiene Score' }).waitFor({ timeout: 60_000 });
        const cards = page.locator('.finding');
        const shown = await cards.evaluateAll((all) =>
          all.map((card) => {
            const [, why, fix] = [...card.querySelectorAll('p')].map((p) => p.textContent);
            return { name: card.querySelector('strong').textContent, why, fix };
          }),
        );
        assert.deepEqual(
          shown,
          rules.map((id) => ({ name: WORDS[id].name, why: WORDS[id].why, fix: `→ ${WORDS[id].fix}` })),
        );
        await page.close();
      } finally {
        server.child.kill('SIGTERM');
        home.remove();
      }
    });
  }
});
