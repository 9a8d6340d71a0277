import { afterEach, describe, expect, it } from 'vitest';
import { cities, findCity } from './cities';
import { setLanguage } from './texts';
import {
  fetchWeather,
  weatherCaption,
  weatherKind,
  weatherNotice,
  weatherUrls,
  type JsonResponse,
  type WeatherReading,
} from './weather';

// Bodies as the services send them.
const forecastBody = (current: Record<string, unknown>) => ({
  latitude: 37.55,
  longitude: 127,
  generationtime_ms: 0.03,
  utc_offset_seconds: 32400,
  timezone: 'Asia/Seoul',
  timezone_abbreviation: 'GMT+9',
  elevation: 38,
  current_units: { time: 'iso8601', interval: 'seconds', temperature_2m: '°C', weather_code: 'wmo code' },
  current: { time: '2026-12-15T17:00', interval: 900, ...current },
});
const airBody = (current: Record<string, unknown>) => ({
  latitude: 37.6,
  longitude: 127,
  generationtime_ms: 0.1,
  utc_offset_seconds: 0,
  timezone: 'GMT',
  timezone_abbreviation: 'GMT',
  elevation: 38,
  current_units: { time: 'iso8601', interval: 'seconds', pm10: 'μg/m³', pm2_5: 'μg/m³' },
  current: { time: '2026-12-15T08:00', interval: 3600, ...current },
});
const errorBody = { error: true, reason: 'Cannot initialize WeatherVariable from invalid String value' };

type Answer = unknown | Error | 'not json';

/** A fetch that answers by path, records every address and can hold its answers back. */
function fakeFetch(forecast: Answer, air: Answer) {
  const urls: string[] = [];
  const respond = (answer: Answer): Promise<JsonResponse> =>
    answer instanceof Error
      ? Promise.reject(answer)
      : Promise.resolve({
          json: () =>
            answer === 'not json'
              ? Promise.reject(new SyntaxError('Unexpected token <'))
              : Promise.resolve(structuredClone(answer)),
        });
  const fetcher = (url: string) => {
    urls.push(url);
    return respond(new URL(url).pathname === '/v1/forecast' ? forecast : air);
  };
  return { fetcher, urls };
}

afterEach(() => {
  setLanguage('ko');
});

describe('cities', () => {
  it('holds the 17 cities in selector order with unique ids', () => {
    expect(cities).toHaveLength(17);
    expect(cities[0]).toEqual({ id: 'seoul', name: '서울', en: 'Seoul', lat: 37.5665, lon: 126.978 });
    expect(cities.at(-1)?.id).toBe('jeju');
    expect(new Set(cities.map((c) => c.id)).size).toBe(17);
  });

  it.each([
    ['busan', '부산'],
    ['nowhere', null],
    ['constructor', null],
    [null, null],
  ])('findCity(%s)', (id, name) => expect(findCity(id)?.name ?? null).toBe(name));
});

describe('weatherUrls', () => {
  it.each([
    [
      'seoul',
      'https://api.open-meteo.com/v1/forecast?latitude=37.5665&longitude=126.978&current=temperature_2m,weather_code&timezone=auto',
      'https://air-quality-api.open-meteo.com/v1/air-quality?latitude=37.5665&longitude=126.978&current=pm10,pm2_5',
    ],
    [
      'seongnam',
      'https://api.open-meteo.com/v1/forecast?latitude=37.42&longitude=127.1267&current=temperature_2m,weather_code&timezone=auto',
      'https://air-quality-api.open-meteo.com/v1/air-quality?latitude=37.42&longitude=127.1267&current=pm10,pm2_5',
    ],
    [
      'cheongju',
      'https://api.open-meteo.com/v1/forecast?latitude=36.6424&longitude=127.489&current=temperature_2m,weather_code&timezone=auto',
      'https://air-quality-api.open-meteo.com/v1/air-quality?latitude=36.6424&longitude=127.489&current=pm10,pm2_5',
    ],
  ])('writes the queries of %s byte for byte', (id, forecast, airQuality) => {
    expect(weatherUrls(findCity(id)!)).toEqual({ forecast, airQuality });
  });
});

describe('fetchWeather', () => {
  const sunny = forecastBody({ temperature_2m: 12.4, weather_code: 1 });
  const dusty = airBody({ pm10: 42.3, pm2_5: 27.1 });

  it('sends both requests before either answers and reads both bodies', async () => {
    const urls: string[] = [];
    const waiting: ((r: JsonResponse) => void)[] = [];
    const pending = fetchWeather('jeju', (url) => {
      urls.push(url);
      return new Promise((resolve) => waiting.push(resolve));
    });
    await Promise.resolve();
    expect(urls).toEqual([
      weatherUrls(findCity('jeju')!).forecast,
      weatherUrls(findCity('jeju')!).airQuality,
    ]);
    waiting[1]({ json: async () => dusty });
    waiting[0]({ json: async () => sunny });
    expect(await pending).toEqual({ code: 1, temp: 12.4, pm10: 42.3, pm25: 27.1 });
  });

  it.each<[string, Answer, Answer, WeatherReading | null]>([
    [
      'air-quality request failed',
      sunny,
      new TypeError('Failed to fetch'),
      { code: 1, temp: 12.4, pm10: null, pm25: null },
    ],
    ['air-quality body not JSON', sunny, 'not json', { code: 1, temp: 12.4, pm10: null, pm25: null }],
    ['air-quality error body', sunny, errorBody, { code: 1, temp: 12.4, pm10: null, pm25: null }],
    [
      'particulates null or missing',
      sunny,
      airBody({ pm10: null }),
      { code: 1, temp: 12.4, pm10: null, pm25: null },
    ],
    [
      'numbers sent as text',
      forecastBody({ temperature_2m: '-3.5', weather_code: '71' }),
      airBody({ pm10: '81', pm2_5: 'n/a' }),
      { code: 71, temp: -3.5, pm10: 81, pm25: null },
    ],
    ['forecast request failed', new TypeError('Failed to fetch'), dusty, null],
    ['forecast timed out', new DOMException('signal timed out', 'TimeoutError'), dusty, null],
    ['forecast body not JSON', 'not json', dusty, null],
    ['forecast error body', errorBody, dusty, null],
    ['forecast without a code', forecastBody({ temperature_2m: 3 }), dusty, null],
    [
      'forecast with a null temperature',
      forecastBody({ temperature_2m: null, weather_code: 3 }),
      dusty,
      null,
    ],
    ['forecast body an array', [sunny], dusty, null],
    ['forecast current not an object', { current: 'now' }, dusty, null],
  ])('%s', async (_, forecast, air, expected) => {
    const { fetcher } = fakeFetch(forecast, air);
    expect(await fetchWeather('seoul', fetcher)).toEqual(expected);
  });

  it.each([null, 'atlantis', '__proto__'])('sends nothing for the city %s', async (id) => {
    const { fetcher, urls } = fakeFetch(sunny, dusty);
    expect(await fetchWeather(id, fetcher)).toBeNull();
    expect(urls).toEqual([]);
  });

  it('never rejects, even when the fetcher throws at once', async () => {
    const reading = await fetchWeather('seoul', () => {
      throw new Error('blocked by the content security policy');
    });
    expect(reading).toBeNull();
  });
});

describe('weatherKind', () => {
  it.each([
    [[95, 96, 99, 120], 'storm'],
    [[71, 73, 75, 77, 85, 86], 'snow'],
    [[51, 55, 61, 63, 65, 66, 67, 80, 81, 82], 'rain'],
    [[45, 48], 'fog'],
    [[0, 1], 'clear'],
    [[2, 3, 50, 68, 70, 78, 83, 84, 87, 94, -1, NaN], 'cloudy'],
  ])('%j are %s', (codes, kind) => {
    for (const code of codes) expect(weatherKind(code), String(code)).toBe(kind);
  });
});

describe('weatherCaption', () => {
  const reading = (code: number, temp: number): WeatherReading => ({ code, temp, pm10: null, pm25: null });

  it.each([
    ['ko', 'seoul', 61, 12.4, '서울 · 비 12°'],
    ['en', 'busan', 0, 31, 'Busan · Clear 31°'],
    ['ko', 'seoul', 1, 3, '서울 · 맑음 3°'],
    ['en', 'seoul', 1, 3, 'Seoul · Clear 3°'],
    ['ko', 'jeju', 3, 2.5, '제주 · 흐림 3°'],
    ['ko', 'jeju', 3, -2.5, '제주 · 흐림 -2°'],
    ['ko', 'jeju', 3, -2.6, '제주 · 흐림 -3°'],
    ['en', 'daegu', 45, -0.4, 'Daegu · Fog 0°'],
    ['en', 'daegu', 45, -0.5, 'Daegu · Fog 0°'],
    ['en', 'gangneung', 96, 18, 'Gangneung · Storm 18°'],
    ['ko', 'gangneung', 75, -8, '강릉 · 눈 -8°'],
  ])('in %s: %s code %d at %d° reads %s', (language, city, code, temp, caption) => {
    setLanguage(language);
    expect(weatherCaption(city, reading(code, temp))).toBe(caption);
  });

  it('gives nothing for an unknown city or without a reading', () => {
    expect(weatherCaption('atlantis', reading(0, 20))).toBeNull();
    expect(weatherCaption(null, reading(0, 20))).toBeNull();
    expect(weatherCaption('seoul', null)).toBeNull();
  });
});

describe('weatherNotice', () => {
  const r = (code: number, temp: number, pm10: number | null = null, pm25: number | null = null) => ({
    code,
    temp,
    pm10,
    pm25,
  });

  it.each<[string, WeatherReading, string | null, string | null]>([
    ['rain', r(61, 12), 'rain', 'rain'],
    ['thunderstorm', r(95, 25), 'rain', 'rain'],
    ['hail storm', r(99, 31), 'rain', 'rain'],
    ['snow at −8 °C', r(75, -8), 'snow', 'snow'],
    ['exactly 30.0 °C', r(0, 30), 'hot', 'hot'],
    ['29.9 °C', r(0, 29.9), null, null],
    ['overcast at 31 °C', r(3, 31), 'hot', 'hot'],
    ['exactly −5.0 °C', r(0, -5), 'cold', 'cold'],
    ['−4.9 °C', r(2, -4.9), null, null],
    ['heat beats dust', r(0, 33, 200, 90), 'hot', 'hot'],
    ['PM10 of 80.1', r(0, 20, 80.1, 0), 'dust', null],
    ['PM2.5 of 35.1 with PM10 missing', r(0, 20, null, 35.1), 'dust', null],
    ['PM10 of exactly 80 and PM2.5 of exactly 35', r(0, 20, 80, 35), null, null],
    ['fog', r(45, 10), null, null],
    ['clear and mild', r(0, 20, null, null), null, null],
  ])('%s', (_, reading, id, effect) => {
    const notice = weatherNotice(reading);
    expect(notice?.id ?? null).toBe(id);
    expect(notice?.effect ?? null).toBe(effect);
  });

  it('speaks the current language', () => {
    expect(weatherNotice(r(61, 10))?.text).toBe('비가 와요. 우산 챙겨요');
    setLanguage('en');
    expect(weatherNotice(r(0, -9))?.text).toBe("It's cold. Dress warmly");
    expect(weatherNotice(r(0, 9, 81))?.text).toBe('The air is bad. Wear a mask');
  });
});
