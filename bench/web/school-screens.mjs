// The school screens at a large school's size, in headless Chromium against the fake service's
// large data set: each screen drawn, and typing into the students list's search, each against a
// floor of React 18 drawing the same rows, captured from the screens with their elements,
// attributes and buttons. Program and floor runs alternate, each in a fresh browser context, so
// that both see the same machine load.
//   node school-screens.mjs <repository root> <page folder> <work folder> [pairs]
// Ends with the lines
//   RATIO school-screens-large <median> min=<x> max=<y> runs=<n>
//   RATIO list-filter-large-chromium <median> min=<x> max=<y> runs=<n>
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { pathToFileURL } from "node:url";
import { chromium } from "@playwright/test";
import { build } from "vite";

const [root, pageDir, workDir, pairsText] = process.argv.slice(2);
const pairs = Number(pairsText ?? 9);
const outDir = path.join(workDir, "school-screens-dist");

await build({
  root: pageDir,
  base: "./",
  logLevel: "error",
  define: { __QB_SERVICE_HOST__: JSON.stringify("school.test"), __QB_CLIENT_VERSION__: JSON.stringify("2.1.1") },
  build: { outDir, emptyOutDir: true, target: "es2020" },
});

const { startFakeService } = await import(pathToFileURL(path.join(root, "tests/fake-service/server.mjs")).href);
const { DEMO_PASSWORD } = await import(pathToFileURL(path.join(root, "tests/fake-service/demo-data.mjs")).href);
const service = await startFakeService({ dataSet: "large", mounts: { "/__bench/": outDir } });
const pageUrl = (query) => `${service.httpOrigin}/__bench/index.html?${new URLSearchParams(query)}`;

const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args });

async function inFreshPage(query, work) {
  const context = await browser.newContext({ locale: "zh-CN", viewport: { width: 420, height: 860 } });
  try {
    const page = await context.newPage();
    await page.goto(pageUrl(query));
    await page.waitForFunction(() => window.__bench !== undefined);
    await page.evaluate(() => window.__bench.ready);
    return await work(page);
  } finally {
    await context.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fixed = (value) => value.toFixed(2);
const summary = (runs) => {
  const values = runs.map((one) => one.elapsed);
  const layout = median(runs.map((one) => one.layout));
  return `median ${fixed(median(values))} ms (min ${fixed(Math.min(...values))}, max ${fixed(Math.max(...values))}; style and layout ${fixed(layout)} ms)`;
};
const ratioLine = (name, ratios) =>
  `RATIO ${name} ${fixed(median(ratios))} min=${fixed(Math.min(...ratios))} max=${fixed(Math.max(...ratios))} runs=${ratios.length}`;

try {
  // One drawing of each screen against the service: its replies and drawn rows, kept for the runs.
  const kept = await inFreshPage({ mode: "capture", account: "admin", password: DEMO_PASSWORD }, (page) =>
    page.evaluate(() => window.__bench.capture()),
  );
  await writeFile(path.join(outDir, "kept.json"), JSON.stringify(kept));
  const screens = Object.keys(kept.floors);
  for (const name of screens) {
    const rows = kept.floors[name].lists.reduce((sum, list) => sum + (typeof list === "string" ? 0 : list[2].length), 0);
    console.log(`  ${name}: ${rows} rows`);
  }
  if (!screens.includes("students")) console.log("  the students screen is not there: measured without it");

  const run = (query) => inFreshPage(query, (page) => page.evaluate(() => window.__bench.run()));
  const times = Object.fromEntries(screens.flatMap((name) => [[`program ${name}`, []], [`floor ${name}`, []]]));
  const screenRatios = [];
  const filterTimes = { program: [], floor: [] };
  const filterRatios = [];
  for (let pair = 0; pair < pairs; pair += 1) {
    let programTotal = 0;
    let floorTotal = 0;
    for (const name of screens) {
      const program = await run({ mode: "program", screen: name });
      const floor = await run({ mode: "floor", screen: name });
      times[`program ${name}`].push(program);
      times[`floor ${name}`].push(floor);
      programTotal += program.elapsed;
      floorTotal += floor.elapsed;
    }
    screenRatios.push(programTotal / floorTotal);
    if (screens.includes("students")) {
      const program = await run({ mode: "filter-program" });
      const floor = await run({ mode: "filter-floor" });
      filterTimes.program.push(program);
      filterTimes.floor.push(floor);
      filterRatios.push(program.elapsed / floor.elapsed);
    }
  }

  console.log(`school screens drawn at the large school's size (${pairs} pairs):`);
  for (const [label, values] of Object.entries(times)) console.log(`  ${label.padEnd(20)} ${summary(values)}`);
  if (filterRatios.length > 0) {
    console.log("typing 8 search steps into the students list (3,000 students):");
    console.log(`  program              ${summary(filterTimes.program)}`);
    console.log(`  floor                ${summary(filterTimes.floor)}`);
  }
  console.log(ratioLine("school-screens-large", screenRatios));
  if (filterRatios.length > 0) console.log(ratioLine("list-filter-large-chromium", filterRatios));
  else console.log("list-filter-large-chromium: no students screen to type into");
} finally {
  await browser.close();
  await service.close();
}
