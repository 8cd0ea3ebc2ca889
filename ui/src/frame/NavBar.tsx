import { TABS, type ViewKey } from './tabs';

export interface NavBarProps {
  view: ViewKey;
  onSelect(key: ViewKey): void;
  onRescan(): void;
}

/** The logo, the five tabs and the rescan button; usable while a scan runs, or after any failure. */
export function NavBar({ view, onSelect, onRescan }: NavBarProps) {
  return (
    <nav class="nav">
      <span class="logo">Tallywise</span>
      {TABS.map((tab) => (
        <button
          key={tab.key}
          class={tab.key === view ? 'tab active' : 'tab'}
          aria-pressed={tab.key === view}
          onClick={() => onSelect(tab.key)}
        >
          {tab.label}
        </button>
      ))}
      <button class="rescan" title="Rescan transcripts" onClick={onRescan}>
        ↻
      </button>
    </nav>
  );
}
