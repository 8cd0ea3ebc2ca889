import { TABS, type ViewKey } from './tabs';

/** The selected tab's view; until a view is built its tab shows a panel with its name. */
export function TabView({ view }: { view: ViewKey }) {
  const label = TABS.find((tab) => tab.key === view)?.label ?? view;
  return (
    <div class="panel view-placeholder" data-view={view}>
      <h2>{label}</h2>
    </div>
  );
}
