// The pet page in Chromium with the weather services answered by recorded bodies: the notice of the
// day in the bubble, its mark kept across a reload, and silence when the services fail.
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page, Route } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { openPage, pageErrors, startHarness, type Harness } from '../tools/browser_harness';

let harness: Harness;
const shotsDir = process.env.MOCHI_SHOTS_DIR ?? join(tmpdir(), 'mochi-settings-shots');
const opened: Page[] = [];

beforeAll(async () => {
  harness = await startHarness();
}, 60_000);

afterAll(async () => {
  await harness?.close();
});

afterEach(async () => {
  for (const page of opened.splice(0)) {
    expect(pageErrors.get(page)).toEqual([]);
    await page.context().close();
  }
});

const forecast = (code: number, temp: number) => ({
  latitude: 37.55,
  longitude: 127,
  generationtime_ms: 0.03,
  utc_offset_seconds: 32400,
  timezone: 'Asia/Seoul',
  timezone_abbreviation: 'GMT+9',
  elevation: 38,
  current_units: { time: 'iso8601', interval: 'seconds', temperature_2m: '°C', weather_code: 'wmo code' },
  current: { time: '2026-12-15T17:00', interval: 900, temperature_2m: temp, weather_code: code },
});
const air = (pm10: number | null, pm25: number | null) => ({
  latitude: 37.6,
  longitude: 127,
  current_units: { time: 'iso8601', interval: 'seconds', pm10: 'μg/m³', pm2_5: 'μg/m³' },
  current: { time: '2026-12-15T08:00', interval: 3600, pm10, pm2_5: pm25 },
});

type Reply = object | 'abort' | 'html';

interface Services {
  forecast: Reply;
  air: Reply;
  urls: string[];
}

async function serve(route: Route, reply: Reply, urls: string[]): Promise<void> {
  urls.push(route.request().url());
  if (reply === 'abort') return route.abort('connectionrefused');
  const cors = { 'access-control-allow-origin': '*' };
  if (reply === 'html')
    return route.fulfill({
      status: 502,
      headers: cors,
      contentType: 'text/html',
      body: '<h1>Bad gateway</h1>',
    });
  return route.fulfill({
    status: 200,
    headers: cors,
    contentType: 'application/json',
    body: JSON.stringify(reply),
  });
}

/** The pet page outside the application, its preferences in local storage, the services answered. */
async function openPet(prefs: Record<string, unknown>, services: Omit<Services, 'urls'>) {
  const urls: string[] = [];
  const page = await openPage(harness, 'index.html', {
    viewport: { width: 400, height: 300 },
    before: async (p) => {
      await p.context().route('https://api.open-meteo.com/**', (r) => serve(r, services.forecast, urls));
      await p
        .context()
        .route('https://air-quality-api.open-meteo.com/**', (r) => serve(r, services.air, urls));
      // No welcome or greeting in the way of the notice.
      await p.addInitScript(
        (stored) => {
          if (localStorage.getItem('mochi-prefs') === null) localStorage.setItem('mochi-prefs', stored);
        },
        JSON.stringify({ welcomed: true, greetings: false, breakReminder: false, ...prefs }),
      );
    },
  });
  opened.push(page);
  return { page, urls };
}

async function until(test: () => boolean, ms = 10_000): Promise<void> {
  const end = Date.now() + ms;
  while (!test() && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
}

const bubble = (page: Page) =>
  page.evaluate(() => {
    const b = document.getElementById('bubble')!;
    if (b.hidden) return null;
    const cap = b.querySelector<HTMLElement>('.cap')!;
    return { caption: cap.hidden ? null : cap.textContent, text: b.querySelector('.txt')!.textContent };
  });

describe('weather notice on the pet page', { timeout: 30_000 }, () => {
  it('asks both services for the chosen city and speaks the rain notice with its caption', async () => {
    const { page, urls } = await openPet(
      { weatherCity: 'seoul', language: 'ko' },
      {
        forecast: forecast(63, 11.6),
        air: air(22, 9),
      },
    );
    await page.waitForFunction(() => !document.getElementById('bubble')!.hidden);
    expect(await bubble(page)).toEqual({ caption: '서울 · 비 12°', text: '비가 와요. 우산 챙겨요' });
    mkdirSync(shotsDir, { recursive: true });
    await page.screenshot({ path: join(shotsDir, 'pet-rain-notice.png') });
    expect(urls.sort()).toEqual([
      'https://air-quality-api.open-meteo.com/v1/air-quality?latitude=37.5665&longitude=126.978&current=pm10,pm2_5',
      'https://api.open-meteo.com/v1/forecast?latitude=37.5665&longitude=126.978&current=temperature_2m,weather_code&timezone=auto',
    ]);
    const shown = await page.evaluate(() => JSON.parse(localStorage.getItem('mochi-prefs')!).shown);
    expect(Object.keys(shown)).toEqual(['weather-rain']);

    // Once a day: after a reload the same reading gives no second notice.
    await page.reload();
    await page.waitForTimeout(1_500);
    expect(urls).toHaveLength(4);
    expect(await bubble(page)).toBeNull();
  });

  it('speaks the dust notice in English from the air-quality reading alone', async () => {
    const { page } = await openPet(
      { weatherCity: 'busan', language: 'en' },
      {
        forecast: forecast(1, 20.4),
        air: air(120, null),
      },
    );
    await page.waitForFunction(() => !document.getElementById('bubble')!.hidden);
    expect(await bubble(page)).toEqual({ caption: 'Busan · Clear 20°', text: 'The air is bad. Wear a mask' });
  });

  it.each<[string, Reply, Reply]>([
    ['a refused connection', 'abort', 'abort'],
    ['an error page instead of JSON', 'html', 'html'],
    ['an error body', { error: true, reason: 'Invalid latitude' }, air(200, 200)],
  ])('stays quiet on %s', async (_, forecastReply, airReply) => {
    const { page, urls } = await openPet(
      { weatherCity: 'jeju', language: 'ko' },
      {
        forecast: forecastReply,
        air: airReply,
      },
    );
    await until(() => urls.length >= 2);
    await page.waitForTimeout(1_000);
    expect(urls.length).toBe(2);
    expect(await bubble(page)).toBeNull();
  });

  it('asks nothing without a city', async () => {
    const { page, urls } = await openPet({}, { forecast: forecast(63, 10), air: air(1, 1) });
    await page.waitForTimeout(1_500);
    expect(urls).toEqual([]);
    expect(await bubble(page)).toBeNull();
  });
});
