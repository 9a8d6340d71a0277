// The numbers of the activity pane: durations, bar heights and the 30 days of the days chart.
import { uiText, type ActivityStats } from '../shared';

/** Whole minutes (seconds / 60, rounded): "5분" below an hour, "1시간 5분" from an hour. */
export function durationText(seconds: number): string {
  const minutes = Math.round((Number.isFinite(seconds) ? seconds : 0) / 60);
  if (minutes < 60) return uiText.statMinutes({ minutes });
  return uiText.statHours({ hours: Math.floor(minutes / 60), minutes: minutes % 60 });
}

/** Each bar's height in percent of the chart: value / largest (at least 1), 2 px minimum in CSS. */
export function barPercents(values: readonly number[]): number[] {
  const max = Math.max(1, ...values);
  return values.map((v) => Math.round((v / max) * 100));
}

/** The local date of a moment, "YYYY-MM-DD". */
export function localDate(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/** The local dates from `count - 1` days before `today` up to `today`, oldest first. */
export function lastDays(today: Date, count = 30): string[] {
  const dates: string[] = [];
  for (let back = count - 1; back >= 0; back--) {
    dates.push(localDate(new Date(today.getFullYear(), today.getMonth(), today.getDate() - back)));
  }
  return dates;
}

/** Present seconds of each date: today's counter for the statistics' own day, else the kept day. */
export function presentByDay(stats: ActivityStats, dates: readonly string[]): number[] {
  return dates.map((date) => {
    if (date === stats.day) return stats.today.presentSeconds;
    return stats.days[date]?.presentSeconds ?? 0;
  });
}
