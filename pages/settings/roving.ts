// Arrow-key movement inside a group (tabs, radio groups): the group is one stop of the Tab key and
// the arrows, Home and End move the choice within it, as native radio buttons do.

const forward = new Set(['ArrowDown', 'ArrowRight']);
const backward = new Set(['ArrowUp', 'ArrowLeft']);

/** Makes only the chosen item (or the first) reachable with Tab. */
export function updateRoving(items: readonly HTMLElement[], chosen: HTMLElement | undefined): void {
  const stop = chosen ?? items[0];
  for (const item of items) item.tabIndex = item === stop ? 0 : -1;
}

/** Arrow keys inside the group focus and choose the next item. */
export function bindRoving(
  group: HTMLElement,
  items: () => HTMLElement[],
  choose: (item: HTMLElement) => void,
): void {
  group.addEventListener('keydown', (event) => {
    const list = items().filter((item) => !(item as HTMLButtonElement).disabled);
    const at = list.indexOf(event.target as HTMLElement);
    if (at < 0 || list.length === 0) return;
    let next: number;
    if (forward.has(event.key)) next = (at + 1) % list.length;
    else if (backward.has(event.key)) next = (at - 1 + list.length) % list.length;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = list.length - 1;
    else return;
    event.preventDefault();
    list[next].focus();
    choose(list[next]);
  });
}
