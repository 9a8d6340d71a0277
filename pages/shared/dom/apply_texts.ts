// The page side of the texts: fills static elements and marks the document's language.

import { setLanguageEnvironment, textAt } from '../texts';

/** Makes `setLanguage` follow the web view's language and mark the document with each code it applies. */
export function bindTextsToDocument(): void {
  setLanguageEnvironment({
    systemLanguage: () => navigator.language,
    languageApplied: (code) => {
      document.documentElement.lang = code;
    },
  });
}

/**
 * Fills every element below root that carries `data-t` with the fixed text at that key path. An
 * element with child elements keeps them when its first child is text: only that text changes.
 */
export function applyTexts(root: ParentNode = document): void {
  for (const element of root.querySelectorAll<HTMLElement>('[data-t]')) {
    const text = textAt(element.dataset.t ?? '');
    if (text === null) continue;
    const first = element.firstChild;
    if (element.children.length > 0 && first !== null && first.nodeType === Node.TEXT_NODE) {
      first.textContent = text;
    } else {
      element.textContent = text;
    }
  }
}
