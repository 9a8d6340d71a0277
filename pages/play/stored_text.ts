// A text area remembered in the web view's own local storage, saved raw on every edit. Storage that
// cannot be used leaves the area empty and edits unremembered.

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

/** Puts the hint into an area that holds nothing but blanks; it is stored only once the user edits. */
export function fillWhenEmpty(area: HTMLTextAreaElement, hint: string): void {
  if (area.value.trim() === '') area.value = hint;
}
