import { describe, expect, it } from 'vitest';
import {
  countToday,
  focusTimer,
  greetingSlot,
  greetingText,
  localDate,
  nextBreakCount,
  nextPhase,
  rollDay,
  statsCopy,
  tickCounts,
  timerText,
} from './activity_clock';
import { newActivityStats } from './activity_stats';
import { englishText as en, koreanText as ko } from './texts';

const at = (text: string) => new Date(text); // local time

describe('presence', () => {
  it.each([
    // idle, break counter from 10, active, present
    [0, 11, true, true],
    [45, 11, false, true],
    [90, 10, false, true],
    [200, 10, false, false],
    [300, 10, false, false],
    [301, 0, false, false],
  ])('idle %d s', (idle, count, active, present) => {
    expect(nextBreakCount(10, idle)).toBe(count);
    expect(tickCounts(idle, false)).toEqual({ active, present });
  });

  it('counts nothing while the screen is off', () => {
    expect(tickCounts(0, true)).toEqual({ active: false, present: false });
  });
});

describe('statistics', () => {
  it('a count after midnight files the old day and starts fresh counters and hours', () => {
    const stats = newActivityStats();
    countToday(stats, 'presentSeconds', 1, at('2026-03-01T23:59:59'));
    countToday(stats, 'keys', 5, at('2026-03-01T23:59:59'));
    expect(stats.day).toBe('2026-03-01');
    expect(stats.hours[23]).toBe(1);
    countToday(stats, 'presentSeconds', 1, at('2026-03-02T00:00:01'));
    expect(stats.day).toBe('2026-03-02');
    expect(stats.days['2026-03-01']).toEqual({ keys: 5, activeSeconds: 0, presentSeconds: 1, aiDone: 0 });
    expect(stats.today).toEqual({ keys: 0, activeSeconds: 0, presentSeconds: 1, aiDone: 0 });
    expect(stats.hours[0]).toBe(1);
    expect(stats.hours[23]).toBe(0);
  });

  it('keeps only the 30 latest days', () => {
    const stats = newActivityStats('2026-01-31');
    for (let d = 1; d <= 30; d++) stats.days[`2026-01-${String(d).padStart(2, '0')}`] = { ...stats.today };
    expect(rollDay(stats, '2026-02-01')).toBe(true);
    expect(Object.keys(stats.days)).toHaveLength(30);
    expect(stats.days['2026-01-01']).toBeUndefined();
    expect(rollDay(stats, '2026-02-01')).toBe(false);
  });

  it('a new record files nothing', () => {
    const stats = newActivityStats();
    rollDay(stats, '2026-05-05');
    expect(stats.days).toEqual({});
  });

  it('a stored copy does not change with later counting', () => {
    const stats = newActivityStats();
    countToday(stats, 'presentSeconds', 1, at('2026-03-01T10:00:00'));
    const copy = statsCopy(stats);
    countToday(stats, 'presentSeconds', 1, at('2026-03-01T10:00:01'));
    countToday(stats, 'keys', 1, at('2026-03-02T10:00:01'));
    expect(copy.today.presentSeconds).toBe(1);
    expect(copy.hours[10]).toBe(1);
    expect(copy.days).toEqual({});
  });

  it('dates are local and padded', () => {
    expect(localDate(at('2026-03-04T00:00:00'))).toBe('2026-03-04');
    expect(localDate(at('2026-12-31T23:59:59'))).toBe('2026-12-31');
  });
});

describe('focus timer', () => {
  it.each([
    [25, 5],
    [49, 5],
    [50, 10],
  ])('%d minutes of focus are followed by %d of rest, then nothing', (focus, rest) => {
    const timer = focusTimer(focus, 1000);
    expect(timer.end).toBe(1000 + focus * 60_000);
    const resting = nextPhase(timer, 5000)!;
    expect(resting).toEqual({ phase: 'rest', minutes: rest, end: 5000 + rest * 60_000 });
    expect(nextPhase(resting, 9000)).toBeNull();
  });

  it.each([
    [1499.2, '집중 25:00', 'Focus 25:00'],
    [61, '집중 1:01', 'Focus 1:01'],
    [59.01, '집중 1:00', 'Focus 1:00'],
    [0.4, '집중 0:01', 'Focus 0:01'],
    [-3, '집중 0:00', 'Focus 0:00'],
  ])('%f s left reads %s', (left, korean, english) => {
    const timer = { phase: 'focus' as const, minutes: 25, end: 1_000_000 };
    expect(timerText(timer, 1_000_000 - left * 1000, ko)).toBe(korean);
    expect(timerText(timer, 1_000_000 - left * 1000, en)).toBe(english);
  });

  it('the rest phase says so', () => {
    expect(timerText({ phase: 'rest', minutes: 5, end: 300_000 }, 0, ko)).toBe('휴식 5:00');
  });
});

describe('greetings', () => {
  it.each([
    ['04:59:59', null],
    ['05:00:00', 'morning'],
    ['10:29:50', 'morning'],
    ['10:30:00', null],
    ['11:39:59', null],
    ['11:40:00', 'lunch'],
    ['13:29:59', 'lunch'],
    ['13:30:00', null],
    ['18:00:00', 'evening'],
    ['20:59:59', 'evening'],
    ['21:00:00', null],
    ['22:29:59', null],
    ['22:30:00', 'late'],
    ['23:59:59', 'late'],
    ['00:00:00', 'night'],
    ['03:59:59', 'night'],
    ['04:00:00', null],
  ])('%s is %s', (time, slot) => {
    expect(greetingSlot(at(`2026-03-04T${time}`))).toBe(slot);
  });

  it.each([
    ['2026-03-02T08:00:00', 'morning', ko.greet.monday], // a Monday
    ['2026-03-03T08:00:00', 'morning', ko.greet.morning],
    ['2026-03-06T19:00:00', 'evening', ko.greet.friday], // a Friday
    ['2026-03-05T19:00:00', 'evening', ko.greet.evening],
    ['2026-03-06T12:00:00', 'lunch', ko.greet.lunch],
    ['2026-03-06T23:00:00', 'late', ko.greet.late],
    ['2026-03-07T01:00:00', 'night', ko.greet.night],
  ] as const)('%s says the %s text of its weekday', (when, slot, text) => {
    expect(greetingText(slot, at(when), ko)).toBe(text);
  });
});
