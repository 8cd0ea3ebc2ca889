const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

/**
 * When a session happened, in the local time zone: "today 09:05" on the day of `nowMs`,
 * otherwise the month and day ("Mar 4"), with the year when it is not the current one
 * ("Dec 25, 2025"): a bare date a year or more back reads as this year's. Month names are
 * English whatever the system's language, so Intl is deliberately not used.
 */
export function formatWhen(tsMs: number, nowMs: number): string {
  const at = new Date(tsMs);
  const now = new Date(nowMs);
  const sameDay =
    at.getFullYear() === now.getFullYear() &&
    at.getMonth() === now.getMonth() &&
    at.getDate() === now.getDate();
  if (sameDay) return `today ${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`;
  const day = `${MONTHS[at.getMonth()]} ${at.getDate()}`;
  return at.getFullYear() === now.getFullYear() ? day : `${day}, ${at.getFullYear()}`;
}

/** A moment with its full date and local time: "Mar 4, 2026, 09:05". */
export function formatDateTime(tsMs: number): string {
  const at = new Date(tsMs);
  return `${MONTHS[at.getMonth()]} ${at.getDate()}, ${at.getFullYear()}, ${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`;
}

/** A day as a sentence names it: "1 Mar", with the year when it is not the current one ("1 Mar 2025"). */
export function formatDayMonth(tsMs: number, nowMs: number): string {
  const at = new Date(tsMs);
  const day = `${at.getDate()} ${MONTHS[at.getMonth()]}`;
  return at.getFullYear() === new Date(nowMs).getFullYear() ? day : `${day} ${at.getFullYear()}`;
}

/** A moment's local time of day: "15:40". */
export function formatClock(tsMs: number): string {
  const at = new Date(tsMs);
  return `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`;
}
