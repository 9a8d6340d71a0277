// Arrow keys for a segmented control of radio buttons: only the checked one is in the tab order,
// and the arrows (and Home and End) move the choice, as in any radio group.

export function bindRadioKeys(group: HTMLElement): void {
  const buttons = () => [...group.querySelectorAll<HTMLButtonElement>('[role=radio]')];
  group.addEventListener('keydown', (event) => {
    const all = buttons();
    const at = all.indexOf(document.activeElement as HTMLButtonElement);
    if (at < 0) return;
    const moves: Record<string, number> = {
      ArrowRight: at + 1,
      ArrowDown: at + 1,
      ArrowLeft: at - 1,
      ArrowUp: at - 1,
      Home: 0,
      End: all.length - 1,
    };
    if (!(event.key in moves)) return;
    event.preventDefault();
    const next = all[(moves[event.key] + all.length) % all.length];
    next.focus();
    next.click();
  });
}

/** Keeps only the checked radio in the tab order; call after every change of the choice. */
export function syncRadioFocus(group: HTMLElement): void {
  for (const button of group.querySelectorAll<HTMLButtonElement>('[role=radio]')) {
    button.tabIndex = button.getAttribute('aria-checked') === 'true' ? 0 : -1;
  }
}
