// Runs the page layer of the texts in a real Chromium page.

import { build } from 'esbuild';
import { resolve } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

let browser: Browser;
let bundle: string;

const entry = `
  import { applyTexts, bindTextsToDocument } from './apply_texts';
  import { setLanguage } from '../texts';
  window.mochiTexts = { applyTexts, bindTextsToDocument, setLanguage };
`;

beforeAll(async () => {
  const out = await build({
    stdin: { contents: entry, resolveDir: resolve(import.meta.dirname), loader: 'ts' },
    bundle: true,
    format: 'iife',
    write: false,
  });
  bundle = out.outputFiles[0].text;
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}, 60_000);

afterAll(async () => {
  await browser?.close();
});

interface Texts {
  applyTexts: (root?: ParentNode) => void;
  bindTextsToDocument: () => void;
  setLanguage: (preference: string) => string;
}

async function pageWith(html: string, locale = 'ko-KR'): Promise<Page> {
  const context = await browser.newContext({ locale });
  const page = await context.newPage();
  await page.setContent(`<!doctype html><html lang="ko"><body>${html}</body></html>`);
  await page.addScriptTag({ content: bundle });
  return page;
}

declare global {
  interface Window {
    mochiTexts: Texts;
  }
}

describe('applyTexts in a page', { timeout: 30_000 }, () => {
  it('fills fixed texts, keeps controls of labels and leaves other leaves alone', async () => {
    const page = await pageWith(`
      <p id="plain" data-t="s.nav.look">old</p>
      <label id="label" data-t="s.sound">old <input type="checkbox"></label>
      <div id="lead" data-t="appName"><b>bold</b> tail</div>
      <span id="table" data-t="s.nav">kept</span>
      <span id="args" data-t="s.version">kept</span>
      <span id="list" data-t="reminders">kept</span>
      <span id="missing" data-t="no.such.key">kept</span>
    `);
    const result = await page.evaluate(() => {
      window.mochiTexts.setLanguage('en');
      window.mochiTexts.applyTexts();
      const text = (id: string) => document.getElementById(id)!.textContent;
      return {
        plain: text('plain'),
        label: text('label'),
        checkbox: document.querySelectorAll('#label input').length,
        lead: document.getElementById('lead')!.innerHTML,
        kept: ['table', 'args', 'list', 'missing'].map(text),
      };
    });
    expect(result).toEqual({
      plain: 'Look',
      label: 'Sound',
      checkbox: 1,
      lead: 'Mochi',
      kept: ['kept', 'kept', 'kept', 'kept'],
    });
  });

  it('fills only below the given root', async () => {
    const page = await pageWith(`
      <p id="outside" data-t="s.ok">old</p>
      <section id="root"><p id="inside" data-t="s.ok">old</p></section>
    `);
    const result = await page.evaluate(() => {
      window.mochiTexts.applyTexts(document.getElementById('root')!);
      return [
        document.getElementById('outside')!.textContent,
        document.getElementById('inside')!.textContent,
      ];
    });
    expect(result).toEqual(['old', '확인']);
  });

  it.each([
    ['ko-KR', 'ko', '모찌'],
    ['en-GB', 'en', 'Mochi'],
  ])('follows a browser language of %s when set to auto', async (locale, code, name) => {
    const page = await pageWith('<h1 data-t="appName"></h1>', locale);
    const result = await page.evaluate(() => {
      window.mochiTexts.bindTextsToDocument();
      const applied = window.mochiTexts.setLanguage('auto');
      window.mochiTexts.applyTexts();
      return [applied, document.documentElement.lang, document.querySelector('h1')!.textContent];
    });
    expect(result).toEqual([code, code, name]);
  });
});
