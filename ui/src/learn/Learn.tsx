import { useMemo } from 'preact/hooks';
import { usePageEngine } from '../pageEngine';
import './Learn.css';

/** How tokens and the prompt cache work, what each rule is about, and a cheat sheet. */
export function Learn() {
  const engine = usePageEngine();
  // The registry is fixed for the page's life; once per showing is plenty.
  const rules = useMemo(() => engine.coaching.rules(), [engine]);
  return (
    <div class="learn">
      <div class="panel">
        <h2>How tokens actually work (60-second version)</h2>
        <p>
          Every message you send re-sends <em>everything</em> in the conversation so far — files Claude read, tool
          output, old questions. That pile is the <strong>context</strong>. You pay for it on every turn.
        </p>
        <p>
          The <strong>prompt cache</strong> makes repeats ~90% cheaper: content Claude has seen recently is re-read at
          a tenth of the price. But the cache expires after ~5 minutes of silence, and starting a fresh session tab in
          the Claude Code VS Code panel starts from zero. Almost every rule below is really about one of two
          things: <strong>keep your context small</strong> and <strong>keep your cache warm</strong>.
        </p>
      </div>
      {rules.map((rule) => (
        <div class="panel" key={rule.id}>
          <h3 class="rule-heading">
            {rule.id} — {rule.name}
          </h3>
          <p>{rule.learnSummary}</p>
        </div>
      ))}
      <div class="panel">
        <h3>Cheat sheet</h3>
        <ul>
          <li>
            <code>/compact</code> — summarize the session so far, free most of the window
          </li>
          <li>
            <code>/clear</code> — wipe the context for a fresh start in the same tab
          </li>
          <li>
            Click the <strong>session history</strong> (clock icon) in the Claude Code VS Code panel to resume a
            previous session — keeps the cache warm
          </li>
          <li>One task per session tab — close the tab and open a fresh one when you pivot</li>
          <li>"use a subagent to search for …" — keeps bulk output out of your context</li>
          <li>"read the file &lt;name&gt;" — instead of pasting its content</li>
        </ul>
        <h4 class="terminal-heading">In a terminal</h4>
        <ul class="terminal-forms">
          <li>
            <code>claude --resume</code> — pick a previous session to resume, as the session history does in VS Code
          </li>
          <li>
            <code>claude --continue</code> — resume the most recent session in this folder
          </li>
          <li>
            <code>/compact</code> and <code>/clear</code> — the same commands as in the VS Code panel
          </li>
        </ul>
      </div>
    </div>
  );
}
