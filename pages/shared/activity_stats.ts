// The day's activity counters kept under the `stats` preference.

import { formatNumber, uiText } from './texts';

/** Counters of one day. Only the number of key presses is counted, never which keys. */
export interface DayCounters {
  keys: number;
  activeSeconds: number;
  presentSeconds: number;
  aiDone: number;
}

export interface ActivityStats {
  /** Local date ("YYYY-MM-DD") that `today` and `hours` belong to; "" for a new record. */
  day: string;
  today: DayCounters;
  /** Present seconds per local hour 0..23. */
  hours: number[];
  /** Past days by local date; at most the 30 latest remain. */
  days: Record<string, DayCounters>;
}

export const KEPT_DAYS = 30;

export function newDayCounters(): DayCounters {
  return { keys: 0, activeSeconds: 0, presentSeconds: 0, aiDone: 0 };
}

export function newActivityStats(day = ''): ActivityStats {
  return { day, today: newDayCounters(), hours: new Array<number>(24).fill(0), days: {} };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The value as a number, 0 where it gives none. */
function toNumber(value: unknown): number {
  const n = Number(value);
  return Number.isNaN(n) ? 0 : n;
}

/** A fresh `DayCounters` overlaid with whatever counters the stored record holds. */
function overlaidCounters(stored: unknown): DayCounters {
  return isRecord(stored) ? { ...newDayCounters(), ...stored } : newDayCounters();
}

/** Turns whatever is stored under `stats` into a well-formed record; the stored value is not changed. */
export function normalizeActivityStats(raw: unknown): ActivityStats {
  const stored = isRecord(raw) ? raw : {};
  const day = typeof stored.day === 'string' ? stored.day : '';
  // Older versions kept one flat record of today's counters.
  if (typeof stored.keys === 'number' || typeof stored.workSeconds === 'number') {
    const stats = newActivityStats(day);
    stats.today = {
      keys: toNumber(stored.keys),
      activeSeconds: toNumber(stored.workSeconds),
      presentSeconds: toNumber(stored.workSeconds),
      aiDone: toNumber(stored.aiDone),
    };
    return stats;
  }
  const storedHours = Array.isArray(stored.hours) ? stored.hours : [];
  const hours = Array.from({ length: 24 }, (_, i) => (i < storedHours.length ? toNumber(storedHours[i]) : 0));
  const days: Record<string, DayCounters> = {};
  if (isRecord(stored.days)) {
    for (const [date, counters] of Object.entries(stored.days)) days[date] = overlaidCounters(counters);
  }
  return { day, today: overlaidCounters(stored.today), hours, days };
}

/** Drops all but the 30 latest dates, in place, and returns the same map. */
export function pruneDays<T>(days: Record<string, T>): Record<string, T> {
  const dates = Object.keys(days).sort();
  for (const date of dates.slice(0, Math.max(0, dates.length - KEPT_DAYS))) delete days[date];
  return days;
}

/** One line of today's counters in the current language; empty for a day without any. */
export function activitySummary(stats: ActivityStats): string {
  const { keys, presentSeconds, aiDone } = stats.today;
  const parts: string[] = [];
  if (keys > 0) parts.push(uiText.statKeys({ count: formatNumber(keys) }));
  const minutes = Math.round(presentSeconds / 60);
  if (minutes >= 1) {
    parts.push(
      minutes >= 60
        ? uiText.statHours({ hours: Math.floor(minutes / 60), minutes: minutes % 60 })
        : uiText.statMinutes({ minutes }),
    );
  }
  if (aiDone > 0) parts.push(uiText.statAi({ count: formatNumber(aiDone) }));
  return parts.join(' · ');
}
