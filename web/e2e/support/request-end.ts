// Waiting for a request the page sent to end, and for the page to draw what its end set off: the
// way to check that a late answer never shows without sleeping for its delay.
import type { Page, Request } from "@playwright/test";

/**
 * Settles once a request that `matches` picks has ended, answered or given up by the page. Call
 * it before the request is sent.
 */
export function requestEnd(page: Page, matches: (request: Request) => boolean): Promise<void> {
  return new Promise((resolve) => {
    const ended = (request: Request) => {
      if (!matches(request)) return;
      page.off("requestfinished", ended);
      page.off("requestfailed", ended);
      resolve();
    };
    page.on("requestfinished", ended);
    page.on("requestfailed", ended);
  });
}

/** Resolves once the page has drawn two more frames, so that an answer it took has been drawn. */
export async function nextFrames(page: Page): Promise<void> {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}
