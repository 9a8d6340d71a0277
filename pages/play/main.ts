// Placeholder play page until the play page lands: shows the selected tab.
const tabs = ['ladder', 'draw', 'dice'];

function selectTab(tab: string): void {
  const chosen = tabs.includes(tab) ? tab : tabs[0];
  document.body.dataset.tab = chosen;
  document.body.textContent = `놀이: ${chosen}`;
}

declare global {
  interface Window {
    mochiTab?: (tab: string) => void;
  }
}

document.body.dataset.page = 'play';
window.mochiTab = selectTab;
selectTab(new URLSearchParams(location.search).get('tab') ?? '');
export {};
