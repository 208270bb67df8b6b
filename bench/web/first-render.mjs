// Time from navigation to the first render of a page's marker element, in headless Chromium,
// for the school app's sign-in screen and for a minimal React 18 page. Prints medians and the
// ratio.
//   node first-render.mjs <school dist> <minimal dist> <school selector> [runs]
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { chromium } from "@playwright/test";

const [schoolDist, minimalDist, schoolSelector, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 9);
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".json": "application/json" };

function serve(root) {
  const server = createServer(async (request, response) => {
    const name = new URL(request.url ?? "/", "http://x").pathname;
    const file = path.join(root, name === "/" ? "index.html" : name);
    try {
      const body = await readFile(file);
      response.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function time(browser, url, selector) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const start = Date.now();
  await page.goto(url);
  await page.waitForSelector(selector, { state: "visible" });
  const elapsed = Date.now() - start;
  await context.close();
  return elapsed;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const school = await serve(schoolDist);
const minimal = await serve(minimalDist);
const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
  "--disable-sync"];
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args });
const schoolTimes = [];
const minimalTimes = [];
for (let i = 0; i < runs; i += 1) {
  schoolTimes.push(await time(browser, `http://127.0.0.1:${school.address().port}/index.html`, schoolSelector));
  minimalTimes.push(await time(browser, `http://127.0.0.1:${minimal.address().port}/index.html`, "[data-bench-ready]"));
}
await browser.close();
school.close();
minimal.close();
console.log(`sign-in screen  first render median ${median(schoolTimes)} ms (min ${Math.min(...schoolTimes)}, max ${Math.max(...schoolTimes)})`);
console.log(`minimal React   first render median ${median(minimalTimes)} ms (min ${Math.min(...minimalTimes)}, max ${Math.max(...minimalTimes)})`);
console.log(`ratio sign-in / minimal: ${(median(schoolTimes) / median(minimalTimes)).toFixed(2)}x`);
