// The text areas: remembered in the web view's own local storage, saved raw on every edit (storage
// that cannot be used leaves them empty and edits unremembered), and filled with sample lines while
// the user has written nothing.

export function bindStoredText(area: HTMLTextAreaElement, key: string): void {
  try {
    area.value = localStorage.getItem(key) ?? '';
  } catch {
    area.value = '';
  }
  area.addEventListener('input', () => {
    try {
      localStorage.setItem(key, area.value);
    } catch {
      // Not remembered; the game still works with what is on the page.
    }
  });
}

/** Sample lines in areas the user has not written in; they are stored only once the user edits. */
export class SampleLines {
  private readonly untouched = new Set<HTMLTextAreaElement>();

  /** Puts the sample into an area that holds nothing but blanks. */
  fillWhenEmpty(area: HTMLTextAreaElement, sample: string): void {
    if (area.value.trim() !== '') return;
    area.value = sample;
    this.untouched.add(area);
    area.addEventListener('input', () => this.untouched.delete(area), { once: true });
  }

  /** Swaps an untouched sample for another, as when the language changes; true when it changed. */
  replace(area: HTMLTextAreaElement, sample: string): boolean {
    if (!this.untouched.has(area) || area.value === sample) return false;
    area.value = sample;
    return true;
  }
}
