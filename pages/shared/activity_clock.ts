// The arithmetic of the one-second activity clock: local dates, the day roll-over and counting,
// the break counter, the focus timer and its text, and the greeting slots. Time comes in as
// arguments, so all of it runs under a fake clock.

import { newActivityStats, pruneDays, type ActivityStats, type DayCounters } from './activity_stats';
import type { UiText } from './texts';

/** The local date as "YYYY-MM-DD". */
export function localDate(when: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${when.getFullYear()}-${pad(when.getMonth() + 1)}-${pad(when.getDate())}`;
}

/** Files yesterday's counters when the date changed; true when anything changed. */
export function rollDay(stats: ActivityStats, today: string): boolean {
  if (stats.day === today) return false;
  if (stats.day !== '') {
    stats.days[stats.day] = stats.today;
    pruneDays(stats.days);
  }
  const fresh = newActivityStats(today);
  stats.day = today;
  stats.today = fresh.today;
  stats.hours = fresh.hours;
  return true;
}

/** Rolls over, then adds to one of today's counters (present time also to the hour's slot). */
export function countToday(
  stats: ActivityStats,
  counter: keyof DayCounters,
  amount: number,
  when: Date,
): void {
  rollDay(stats, localDate(when));
  stats.today[counter] += amount;
  if (counter === 'presentSeconds') stats.hours[when.getHours()] += amount;
}

/** A copy that later counting does not change. */
export function statsCopy(stats: ActivityStats): ActivityStats {
  const days: Record<string, DayCounters> = {};
  for (const [day, counters] of Object.entries(stats.days)) days[day] = { ...counters };
  return { day: stats.day, today: { ...stats.today }, hours: [...stats.hours], days };
}

/** The idle time the host reported, `idle` seconds at `at` (milliseconds since the epoch). */
export interface IdleReading {
  at: number;
  idle: number;
}

/** Past this many idle seconds the clock asks the host only every few seconds. */
export const SPARSE_IDLE = 10;

/** The idle seconds at `t`, grown on from a reading with no input since. */
export function idleAfter(reading: IdleReading, t: number): number {
  return reading.idle + Math.max(0, t - reading.at) / 1000;
}

/**
 * The idle seconds at `t` between two readings: from the last input the later reading implies
 * on, counted from that input; before it, grown on from the earlier reading.
 */
export function idleBetween(t: number, before: IdleReading | null, after: IdleReading): number {
  const lastInput = after.at - after.idle * 1000;
  if (t >= lastInput || before === null) return Math.max(0, (t - lastInput) / 1000);
  return idleAfter(before, t);
}

/** Seconds at the desk: reset after 5 idle minutes, grows while active within the last minute. */
export function nextBreakCount(count: number, idle: number): number {
  if (idle > 300) return 0;
  if (idle < 60) return count + 1;
  return count;
}

export const BREAK_AFTER = 3000;

/** Which of the two times one tick counts. */
export function tickCounts(idle: number, screenOff: boolean): { active: boolean; present: boolean } {
  if (screenOff) return { active: false, present: false };
  return { active: idle < 30, present: idle < 180 };
}

export interface FocusTimer {
  phase: 'focus' | 'rest';
  minutes: number;
  /** Milliseconds since the epoch at which the phase ends. */
  end: number;
}

export function focusTimer(minutes: number, now: number): FocusTimer {
  return { phase: 'focus', minutes, end: now + minutes * 60_000 };
}

/** Rest after a focus phase: 10 minutes after 50 or more, else 5. */
export function restMinutes(focusMinutes: number): number {
  return focusMinutes >= 50 ? 10 : 5;
}

/** The timer after its phase ended: the rest phase after focus, none after rest. */
export function nextPhase(timer: FocusTimer, now: number): FocusTimer | null {
  if (timer.phase === 'rest') return null;
  const minutes = restMinutes(timer.minutes);
  return { phase: 'rest', minutes, end: now + minutes * 60_000 };
}

/** "집중 24:59": the phase word and the time left in whole seconds rounded up. */
export function timerText(timer: FocusTimer, now: number, t: UiText): string {
  const left = Math.max(0, Math.ceil((timer.end - now) / 1000));
  const word = timer.phase === 'focus' ? t.timerFocus : t.timerRest;
  return `${word} ${Math.floor(left / 60)}:${String(left % 60).padStart(2, '0')}`;
}

export type GreetingSlot = 'morning' | 'lunch' | 'evening' | 'late' | 'night';

/** The greeting slot of a local time; null outside every window. */
export function greetingSlot(when: Date): GreetingSlot | null {
  const m = when.getHours() * 60 + when.getMinutes();
  if (m >= 5 * 60 && m < 10 * 60 + 30) return 'morning';
  if (m >= 11 * 60 + 40 && m < 13 * 60 + 30) return 'lunch';
  if (m >= 18 * 60 && m < 21 * 60) return 'evening';
  if (m >= 22 * 60 + 30) return 'late';
  if (m < 4 * 60) return 'night';
  return null;
}

/** The greeting text of a slot on that day of the week. */
export function greetingText(slot: GreetingSlot, when: Date, t: UiText): string {
  const day = when.getDay();
  if (slot === 'morning') return day === 1 ? t.greet.monday : t.greet.morning;
  if (slot === 'evening') return day === 5 ? t.greet.friday : t.greet.evening;
  return t.greet[slot];
}

/** Automatic checks wait 59 minutes after the last successful one. */
export const AUTO_CHECK_GAP = 3_540_000;
