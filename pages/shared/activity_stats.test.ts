import { afterEach, describe, expect, it } from 'vitest';
import {
  activitySummary,
  newActivityStats,
  newDayCounters,
  normalizeActivityStats,
  pruneDays,
  type DayCounters,
} from './activity_stats';
import { setLanguage } from './texts';

afterEach(() => setLanguage('ko'));

const zeros = new Array(24).fill(0);

describe('normalizeActivityStats', () => {
  it.each([null, undefined, 'x', 5, []])('makes a new record of %o', (raw) => {
    expect(normalizeActivityStats(raw)).toEqual(newActivityStats());
  });

  it('converts the older flat record of today', () => {
    expect(normalizeActivityStats({ day: '2026-03-02', keys: 12, workSeconds: 600, aiDone: 1 })).toEqual({
      day: '2026-03-02',
      today: { keys: 12, activeSeconds: 600, presentSeconds: 600, aiDone: 1 },
      hours: zeros,
      days: {},
    });
    expect(normalizeActivityStats({ workSeconds: 30, keys: 'many' }).today).toEqual({
      keys: 0,
      activeSeconds: 30,
      presentSeconds: 30,
      aiDone: 0,
    });
  });

  it.each([
    [
      [1, 2, 3, 4, 5],
      [1, 2, 3, 4, 5, ...zeros.slice(5)],
    ],
    ['x', zeros],
    [
      [1, 'x', null, '7', ...zeros, 9],
      [1, 0, 0, 7, ...zeros.slice(4)],
    ],
  ])('reads hours %o as exactly 24 numbers', (hours, want) => {
    expect(normalizeActivityStats({ hours }).hours).toEqual(want);
  });

  it('fills missing counters of today and of past days', () => {
    const stats = normalizeActivityStats({
      day: 7,
      today: { keys: 3 },
      days: { '2026-01-01': { aiDone: 2 }, '2026-01-02': 'broken' },
    });
    expect(stats.day).toBe('');
    expect(stats.today).toEqual({ ...newDayCounters(), keys: 3 });
    expect(stats.days).toEqual({
      '2026-01-01': { ...newDayCounters(), aiDone: 2 },
      '2026-01-02': newDayCounters(),
    });
  });

  it('leaves the stored value as it was', () => {
    const raw = { day: '2026-01-03', today: { keys: 1 }, hours: [1], days: {} };
    const copy = structuredClone(raw);
    normalizeActivityStats(raw).today.keys = 99;
    expect(raw).toEqual(copy);
  });
});

describe('pruneDays', () => {
  const daysOf = (count: number) => {
    const days: Record<string, DayCounters> = {};
    // Inserted newest first so that the order of insertion cannot pass for date order.
    for (let i = count; i >= 1; i--)
      days[
        `2026-${String(Math.ceil(i / 28)).padStart(2, '0')}-${String(((i - 1) % 28) + 1).padStart(2, '0')}`
      ] = newDayCounters();
    return days;
  };

  it('keeps the 30 latest of 31 dates', () => {
    const days = daysOf(31);
    expect(pruneDays(days)).toBe(days);
    expect(Object.keys(days)).toHaveLength(30);
    expect(days['2026-01-01']).toBeUndefined();
    expect(days['2026-02-03']).toBeDefined();
  });

  it.each([30, 3, 0])('keeps all of %i dates', (count) => {
    expect(Object.keys(pruneDays(daysOf(count)))).toHaveLength(count);
  });
});

describe('activitySummary', () => {
  const summary = (today: Partial<DayCounters>) =>
    activitySummary({ ...newActivityStats('2026-05-01'), today: { ...newDayCounters(), ...today } });

  it.each([
    ['en', { keys: 1234, presentSeconds: 3700, aiDone: 2 }, '1,234 keys · 1 h 2 min · 2 AI tasks'],
    ['ko', { keys: 1234, presentSeconds: 3700, aiDone: 2 }, '친 키 1,234번 · 1시간 2분 · AI 작업 2번'],
    ['en', { presentSeconds: 29 }, ''],
    ['en', { presentSeconds: 30 }, '1 min'],
    ['en', { presentSeconds: 3569 }, '59 min'],
    ['en', { presentSeconds: 3570 }, '1 h 0 min'],
    ['en', { aiDone: 1, activeSeconds: 5000 }, '1 AI task'],
    ['ko', {}, ''],
  ])('in %s sums up %o', (language, today, want) => {
    setLanguage(language);
    expect(summary(today)).toBe(want);
  });
});
