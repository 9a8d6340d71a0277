// The language in use, the text table that goes with it, number formatting and links to the site.

import { en } from './texts_en';
import { ko, type UiText } from './texts_ko';

export type { UiText } from './texts_ko';
export { en as englishText, ko as koreanText };

/** Base address of the maker's web site, fixed when the pages are built. */
export const siteAddress = 'https://lanternmill.com';

/** The language code in use; changed only by `setLanguage`. */
export let uiLanguage = 'ko';
/** The text table in use: Korean for "ko", English for every other code. */
export let uiText: UiText = ko;

export interface LanguageEnvironment {
  /** The system's preferred language tag, such as "ko-KR"; undefined when unknown. */
  systemLanguage: () => string | undefined;
  /** Told every language code that `setLanguage` applies, e.g. to mark the document's language. */
  languageApplied: (code: string) => void;
}

const defaultEnvironment: LanguageEnvironment = {
  systemLanguage: () => (globalThis as { navigator?: { language?: string } }).navigator?.language,
  languageApplied: () => {},
};
let environment = defaultEnvironment;

/** Replaces parts of the language environment; the page layer and tests use it. */
export function setLanguageEnvironment(changes: Partial<LanguageEnvironment>): void {
  environment = { ...environment, ...changes };
}

export function resetLanguageEnvironment(): void {
  environment = defaultEnvironment;
}

/** The system language: "ko" for any Korean tag, whatever its letter case, else "en". */
export function systemLanguage(): string {
  const tag = environment.systemLanguage();
  return typeof tag === 'string' && tag.toLowerCase().startsWith('ko') ? 'ko' : 'en';
}

/** Applies a language preference ("auto" follows the system; any other value is the code itself). */
export function setLanguage(preference: string): string {
  const code = preference === 'auto' ? systemLanguage() : preference;
  uiLanguage = code;
  uiText = code === 'ko' ? ko : en;
  environment.languageApplied(code);
  return code;
}

const numberFormats = new Map<string, Intl.NumberFormat>();

/** The number with the current language's digit grouping. */
export function formatNumber(value: number): string {
  const locale = uiLanguage === 'ko' ? 'ko-KR' : 'en-US';
  let format = numberFormats.get(locale);
  if (format === undefined) {
    format = new Intl.NumberFormat(locale);
    numberFormats.set(locale, format);
  }
  return format.format(value);
}

/** An address on the maker's web site; English pages live under "/en". */
export function siteLink(path = '/'): string {
  if (uiLanguage === 'ko') return siteAddress + path;
  return siteAddress + (path === '/' ? '/en' : '/en' + path);
}

/** The fixed text at a dotted key path of the current table, or null for anything else. */
export function textAt(path: string): string | null {
  let node: unknown = uiText;
  for (const name of path.split('.')) {
    if (node === null || typeof node !== 'object' || Array.isArray(node) || !Object.hasOwn(node, name)) {
      return null;
    }
    node = (node as Record<string, unknown>)[name];
  }
  return typeof node === 'string' ? node : null;
}
