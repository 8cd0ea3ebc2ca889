import { TABS, type ViewKey } from './tabs';

export interface NavBarProps {
  view: ViewKey;
  onSelect(key: ViewKey): void;
  onRescan(): void;
}

/** The logo, the five tabs and the rescan button; usable while a scan runs, or after any failure. */
export function NavBar({ view, onSelect, onRescan }: NavBarProps) {
  return (
    <nav class="nav" aria-label="Views">
      <h1 class="logo">Tallywise</h1>
      {TABS.map((tab) => (
        <button
          key={tab.key}
          class={tab.key === view ? 'tab active' : 'tab'}
          aria-current={tab.key === view ? 'page' : undefined}
          onClick={() => onSelect(tab.key)}
        >
          {tab.label}
        </button>
      ))}
      <button class="rescan" title="Rescan transcripts" aria-label="Rescan transcripts" onClick={onRescan}>
        ↻
      </button>
    </nav>
  );
}
