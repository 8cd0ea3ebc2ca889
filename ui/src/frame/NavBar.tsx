import type { FrameModel } from './frameModel';
import { TABS } from './tabs';

/** The logo, the five tabs and the rescan button; usable while a scan runs. */
export function NavBar({ model }: { model: FrameModel }) {
  const current = model.view.value;
  return (
    <nav class="nav">
      <span class="logo">Tallywise</span>
      {TABS.map((tab) => (
        <button
          key={tab.key}
          class={tab.key === current ? 'tab active' : 'tab'}
          aria-pressed={tab.key === current}
          onClick={() => model.selectView(tab.key)}
        >
          {tab.label}
        </button>
      ))}
      <button class="rescan" title="Rescan transcripts" onClick={() => void model.rescan()}>
        ↻
      </button>
    </nav>
  );
}
