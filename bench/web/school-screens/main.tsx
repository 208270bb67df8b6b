// The school-screens benchmark page, served by the fake service with its large school. One bundle,
// several modes chosen by the query:
//   mode=capture                   signs in, draws each screen once against the service and keeps
//                                  its replies and the rows it drew (the floor's input);
//   mode=program&screen=NAME       draws one school screen from the kept replies;
//   mode=floor&screen=NAME         draws the same rows as plain React 18 markup;
//   mode=filter-program            types into the students list's search field;
//   mode=filter-floor              types into a plain React 18 list of the same rows.
// Each timed mode waits for `window.__bench.ready` (the kept data fetched, the shell's stand-in drawn
// once), then `run()` gives the
// milliseconds from the first render call to the finished rows, laid out.
import "@quillbrook/design-system";
import { createRequestClient, createSessionWithSms, type RequestClient, type ShellContext } from "@quillbrook/core";
import { StrictMode, type ComponentType } from "react";
import { createRoot, type Root } from "react-dom/client";
import { OverviewScreen } from "../../apps/school/src/OverviewScreen";
import { TeachingScreen } from "../../apps/school/src/TeachingScreen";
import { Frame } from "./frame";
import { FloorFilterList, FloorScreen, type FloorPage, type FloorStudent } from "./floor";
import { captureMarkup, type Markup } from "./markup";

type ScreenProps = { ctx: ShellContext };
type Screen = ComponentType<ScreenProps>;

// The students panel is built elsewhere at the same time: measured once it is there.
const studentsModule = import.meta.glob<{ StudentsPanel: Screen }>("../../apps/school/src/operations/StudentsPanel.tsx");

interface ScreenEntry {
  readonly load: () => Promise<Screen>;
  /** The element that is there once the screen's rows are drawn. */
  readonly done: string;
}

const SCREENS: Record<string, ScreenEntry> = {
  overview: {
    load: async () => OverviewScreen,
    done: '[data-ui-id="sch.overview.alerts"], [data-ui-id="sch.overview.alertsEmpty"]',
  },
  teaching: {
    load: async () => TeachingScreen,
    done: '[data-ui-id="sch.teaching.classList"], [data-ui-id="sch.teaching.empty"]',
  },
};
for (const loadModule of Object.values(studentsModule)) {
  SCREENS.students = { load: async () => (await loadModule()).StudentsPanel, done: '[data-ui-id="sch.students.list"]' };
}

/** What the capture keeps: each GET's reply as JSON text, and the rows each screen drew. */
interface Kept {
  readonly replies: Record<string, string>;
  readonly floors: Record<string, FloorPage>;
  readonly students: FloorStudent[];
}

// Each step changes the number of matches (999, 100, 10, 1 and back to all 3,000), so that each
// one is seen to land.
const SEARCH_STEPS = ["S00", "S001", "S0012", "S00123", "S0012", "S001", "S00", ""];

const params = new URLSearchParams(location.search);
const mode = params.get("mode") ?? "";
const screenName = params.get("screen") ?? "";
const container = document.getElementById("root") as HTMLElement;

function stubContext(api: RequestClient): ShellContext {
  const noop = () => undefined;
  return {
    session: {},
    api,
    appId: "school",
    user: { id: "u-admin", name: "林校长", role: "admin", school_id: "sch-qingxi", username: "admin" },
    school: { id: "sch-qingxi", name: "青溪实验中学", school_timezone: "Asia/Shanghai" },
    generation: 1,
    locale: "zh",
    setLocale: noop,
    theme: "light",
    setTheme: noop,
    route: "#/overview",
    navigate: noop,
    inboxStore: {},
    inbox: {},
    onNavigationLockChange: noop,
    onBeforeNavigateChange: noop,
    onOneTimeCodesChange: noop,
  } as unknown as ShellContext;
}

const refused = () => Promise.reject(new Error("the benchmark only reads"));

/** Answers each GET from the kept replies, parsed anew as the request client would. */
function keptClient(replies: Record<string, string>): RequestClient {
  const get = (path: string) => {
    const text = replies[path];
    return text === undefined ? Promise.reject(new Error(`no kept reply for ${path}`)) : Promise.resolve(JSON.parse(text) as unknown);
  };
  return { get, post: refused, put: refused, patch: refused, del: refused } as unknown as RequestClient;
}

/** A screen that never shows its rows fails the run instead of holding it up. */
const GIVE_UP_MS = 60_000;

/** Resolves with the time at which `check` first holds after a change inside the root, laid out. */
function drawn(check: () => boolean): Promise<number> {
  return new Promise((resolve, reject) => {
    const fail = (reason: string) => {
      observer.disconnect();
      clearTimeout(giveUp);
      reject(new Error(reason));
    };
    const finish = () => {
      const laying = performance.now();
      void document.body.offsetHeight;
      const done = performance.now();
      layoutMs += done - laying;
      observer.disconnect();
      clearTimeout(giveUp);
      resolve(done);
    };
    const observer = new MutationObserver(() => {
      if (container.querySelector('[data-ui-id$=".error"]')) fail(container.textContent ?? "error");
      else if (check()) finish();
    });
    const giveUp = setTimeout(() => fail(`not drawn: ${container.textContent?.slice(0, 200) ?? ""}`), GIVE_UP_MS);
    observer.observe(container, { childList: true, subtree: true, characterData: true });
    if (check()) finish();
  });
}

/** Of the time measured, how much went to style and layout once the rows were there. */
let layoutMs = 0;

const afterPaint = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

const markupOf = (element: Element): Markup => captureMarkup(element) ?? "";

async function capture(): Promise<Kept> {
  const session = createSessionWithSms("school");
  await session.login({ account: params.get("account") ?? "", password: params.get("password") ?? "" });
  const real = createRequestClient(session);
  const replies: Record<string, string> = {};
  const recording = {
    ...real,
    get: async (path: string, signal?: AbortSignal | null) => {
      const value = await real.get(path, signal);
      replies[path] = JSON.stringify(value);
      return value;
    },
  } as RequestClient;
  const ctx = stubContext(recording);
  const floors: Record<string, FloorPage> = {};
  let students: FloorStudent[] = [];
  for (const [name, entry] of Object.entries(SCREENS)) {
    const Screen = await entry.load();
    const root = createRoot(container);
    root.render(<Screen ctx={ctx} />);
    await drawn(() => container.querySelector(entry.done) !== null);
    floors[name] = {
      heading: container.querySelector("h1")?.textContent ?? "",
      lists: [...container.querySelectorAll("ul.vq-hairline-list")].map(markupOf),
    };
    if (name === "students") students = keptStudents(replies);
    root.unmount();
  }
  return { replies, floors, students };
}

/** The students as the service listed them, with the texts of their drawn rows. */
function keptStudents(replies: Record<string, string>): FloorStudent[] {
  const path = Object.keys(replies).find((key) => key.includes("role=student")) ?? "";
  const listed = JSON.parse(replies[path] ?? "[]") as Array<Record<string, string>>;
  return listed.map((student) => {
    const id = student.id ?? "";
    const row = container.querySelector(`[data-ui-id="sch.students.student.${id}"]`)?.closest("li");
    return {
      id,
      name: student.name ?? "",
      username: student.username ?? "",
      student_no: student.student_no ?? "",
      row: row ? markupOf(row) : ["li", {}, []],
    };
  });
}

function render(root: Root, node: JSX.Element) {
  root.render(<StrictMode>{node}</StrictMode>);
}

async function drawScreen(kept: Kept): Promise<number> {
  const entry = SCREENS[screenName];
  if (!entry) throw new Error(`no screen ${screenName}`);
  const Screen = await entry.load();
  const root = createRoot(container);
  const start = performance.now();
  if (mode === "program") {
    render(root, <Screen ctx={stubContext(keptClient(kept.replies))} />);
    return (await drawn(() => container.querySelector(entry.done) !== null)) - start;
  }
  const page = JSON.parse(JSON.stringify(kept.floors[screenName])) as FloorPage;
  render(root, <FloorScreen page={page} />);
  return (await drawn(() => container.querySelector("[data-floor-ready]") !== null)) - start;
}

function setSearch(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  setter?.call(input, value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

/** The number of rows each search step must leave, by the list's own rule. */
function expectedRows(kept: Kept, value: string): number {
  const needle = value.trim().toLowerCase();
  return kept.students.filter(
    (student) =>
      needle === "" ||
      [student.name, student.username, student.student_no].some((text) => text.toLowerCase().includes(needle)),
  ).length;
}

/** Types the search steps one by one; the time from each change to its rows, laid out, summed. */
async function typeSearch(kept: Kept): Promise<number> {
  const root = createRoot(container);
  const program = mode === "filter-program";
  const field = program ? '[data-ui-id="sch.students.search"]' : "[data-floor-search]";
  const list = program ? '[data-ui-id="sch.students.list"]' : "[data-floor-list]";
  if (program) {
    const Screen = await SCREENS.students?.load();
    if (!Screen) throw new Error("no students screen");
    render(root, <Screen ctx={stubContext(keptClient(kept.replies))} />);
  } else {
    render(root, <FloorFilterList students={kept.students} />);
  }
  await drawn(() => container.querySelector(list) !== null);
  await afterPaint();
  layoutMs = 0;
  const rows = () => container.querySelector(list)?.querySelectorAll(":scope > li").length ?? 0;
  let total = 0;
  for (const value of SEARCH_STEPS) {
    const want = expectedRows(kept, value);
    const input = container.querySelector<HTMLInputElement>(field);
    if (!input) throw new Error("no search field");
    const start = performance.now();
    setSearch(input, value);
    total += (await drawn(() => rows() === want)) - start;
    await afterPaint();
  }
  return total;
}

async function keptData(): Promise<Kept> {
  const response = await fetch("./kept.json");
  return (await response.json()) as Kept;
}

/** Draws the shell's stand-in once and takes it away again (see frame.tsx). */
async function drawFrame() {
  const root = createRoot(container);
  root.render(<Frame />);
  await drawn(() => container.querySelector("[data-frame-ready]") !== null);
  await afterPaint();
  root.unmount();
  await afterPaint();
}

const bench = {
  screens: Object.keys(SCREENS),
  ready: mode === "capture" ? Promise.resolve(null) : Promise.all([keptData(), drawFrame()]).then(([kept]) => kept),
  capture,
  async run(): Promise<{ elapsed: number; layout: number }> {
    const kept = (await bench.ready) as Kept;
    layoutMs = 0;
    const elapsed = mode.startsWith("filter-") ? await typeSearch(kept) : await drawScreen(kept);
    await afterPaint();
    return { elapsed, layout: layoutMs };
  },
};

declare global {
  interface Window {
    __bench: typeof bench;
  }
}
window.__bench = bench;
