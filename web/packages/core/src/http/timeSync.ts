// One correction of the local clock for the whole page, taken from the service's answers.
import { normalizeTimeZone, translate } from "../i18n";

let clockOffsetMs = 0;

/** Takes the service's clock from an "X-Server-Now" value, corrected by half the round trip. */
export function noteServerTime(headerText: unknown, roundTripMs: unknown): void {
  if (typeof headerText !== "string" || headerText.trim() === "") return;
  const serverTime = Date.parse(headerText.trim());
  if (!Number.isFinite(serverTime)) return;
  const roundTrip = typeof roundTripMs === "number" && Number.isFinite(roundTripMs) && roundTripMs >= 0 ? roundTripMs : 0;
  clockOffsetMs = serverTime + roundTrip / 2 - Date.now();
}

export function serverNow(): number {
  return Date.now() + clockOffsetMs;
}

export function clockOffset(): number {
  return clockOffsetMs;
}

/** For tests: forget the correction. */
export function resetClockOffset(): void {
  clockOffsetMs = 0;
}

function hourIn(timeZone: unknown, time: number): number {
  try {
    const parts = new Intl.DateTimeFormat("en-US", {
      timeZone: normalizeTimeZone(timeZone),
      hour: "numeric",
      hourCycle: "h23",
    }).formatToParts(new Date(time));
    const hour = Number(parts.find((part) => part.type === "hour")?.value);
    if (Number.isInteger(hour) && hour >= 0 && hour <= 24) return hour === 24 ? 0 : hour;
  } catch {
    // An unusable zone falls back to the device's own hour.
  }
  return new Date(time).getHours();
}

export function greetingFor(timeZone: unknown, name: unknown, locale = "zh"): string {
  const hour = hourIn(timeZone, serverNow());
  const key =
    hour >= 5 && hour <= 11
      ? "common.greeting.morning"
      : hour >= 12 && hour <= 17
        ? "common.greeting.afternoon"
        : "common.greeting.evening";
  return translate(locale, key, { name: typeof name === "string" ? name.trim() : "" });
}
