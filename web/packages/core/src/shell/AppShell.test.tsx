// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useEffect, useState } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { AuthScreenProps } from "../auth/AuthScreen";
import type { SessionSnapshot } from "../auth/session-core";
import type { SmsSession } from "../auth/sms-login-adapter";
import { translate } from "../i18n";
import { AppShell } from "./AppShell";
import type { ShellContext, ShellTab } from "./types";

const signInScreens = vi.hoisted(() => [] as AuthScreenProps[]);
vi.mock("../auth/AuthScreen", () => ({
  AuthScreen(props: AuthScreenProps) {
    signInScreens.push(props);
    return (
      <main>
        <h1 tabIndex={-1}>sign in</h1>
        <input aria-label="account" />
      </main>
    );
  },
}));

const TABS: readonly ShellTab[] = [
  { id: "home", href: "#/home", labelKey: "nav.school.overview", icon: "home", uiId: "t.home" },
  { id: "teaching", href: "#/teaching", labelKey: "nav.school.teaching", icon: "chart", uiId: "t.teaching" },
  { id: "messages", href: "#/messages", labelKey: "nav.school.messages", icon: "message", uiId: "t.messages" },
];

const signedIn: SessionSnapshot = Object.freeze({
  phase: "authenticated",
  generation: 2,
  user: Object.freeze({ id: "u-admin", name: "林校长", role: "admin", school_id: "sch-1" }),
  school: Object.freeze({ id: "sch-1", name: "青溪" }),
  error: null,
});

function notifications(unread: number) {
  const items = Array.from({ length: unread }, (_, index) => ({
    id: `n${index}`,
    kind: "k",
    title: `message ${index}`,
    created_at: "2026-12-30T08:00:00Z",
    read_at: null,
    user_id: "u-admin",
    school_id: "sch-1",
  }));
  return { items, unread };
}

function fakeSession(initial: SessionSnapshot, unread = 0) {
  let snapshot = initial;
  const listeners = new Set<() => void>();
  const session = {
    appId: "school",
    getSnapshot: () => snapshot,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    restore: vi.fn(async () => undefined),
    revalidate: vi.fn(async () => undefined),
    logout: vi.fn(async () => undefined),
    request: vi.fn(async () => notifications(unread)),
  };
  const publish = (next: SessionSnapshot) => {
    snapshot = next;
    for (const listener of [...listeners]) listener();
  };
  return { session, typed: session as unknown as SmsSession, publish };
}

let lastCtx: ShellContext | null = null;

function Screen({ ctx }: { ctx: ShellContext }) {
  lastCtx = ctx;
  return <h1>{`screen ${ctx.route}`}</h1>;
}

/** A screen that tells the shell while it shows one-time codes; a button puts them away. */
function CodesScreen({ ctx, shown }: { ctx: ShellContext; shown: boolean }) {
  const [onShow, setOnShow] = useState(shown);
  const report = ctx.onOneTimeCodesChange;
  useEffect(() => {
    if (!onShow) return undefined;
    report(true);
    return () => report(false);
  }, [report, onShow]);
  return <button onClick={() => setOnShow(false)}>put away</button>;
}

function renderShell(session: SmsSession, renderRoute: (ctx: ShellContext) => React.ReactNode = (ctx) => <Screen ctx={ctx} />) {
  return render(
    <AppShell session={session} appId="school" tabs={TABS} defaultHash="#/home" renderRoute={renderRoute} />,
  );
}

const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

beforeEach(() => {
  window.history.replaceState(null, "", "#/");
  localStorage.clear();
  signInScreens.length = 0;
  lastCtx = null;
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("routing", () => {
  test("an empty route shows the default screen and marks its tab", () => {
    renderShell(fakeSession(signedIn).typed);
    expect(screen.getByRole("heading", { name: "screen #/home" })).toBeTruthy();
    expect(screen.getByRole("link", { name: translate("en", "nav.school.overview") }).getAttribute("aria-current")).toBe("page");
  });

  test("a tab adds a history entry and the heading of the new screen takes focus", async () => {
    renderShell(fakeSession(signedIn).typed);
    const before = window.history.length;
    fireEvent.click(screen.getByRole("link", { name: translate("en", "nav.school.teaching") }));
    expect(window.location.hash).toBe("#/teaching");
    expect(window.history.length).toBe(before + 1);
    await nextFrame();
    const heading = screen.getByRole("heading", { name: "screen #/teaching" });
    expect(document.activeElement).toBe(heading);
    expect(heading.getAttribute("tabindex")).toBe("-1");
  });

  test("navigate with replace keeps the history length", () => {
    renderShell(fakeSession(signedIn).typed);
    const before = window.history.length;
    act(() => lastCtx?.navigate("#/teaching?grade=7", { replace: true }));
    expect(window.location.hash).toBe("#/teaching?grade=7");
    expect(window.history.length).toBe(before);
    expect(screen.getByRole("link", { name: translate("en", "nav.school.teaching") }).getAttribute("aria-current")).toBe("page");
  });

  test("a typed hash is followed", () => {
    renderShell(fakeSession(signedIn).typed);
    act(() => {
      window.location.hash = "#/messages";
      window.dispatchEvent(new HashChangeEvent("hashchange"));
    });
    expect(screen.getByRole("heading", { name: "screen #/messages" })).toBeTruthy();
  });

  test("a route of no screen shows the not-found state, whose button goes home", () => {
    renderShell(fakeSession(signedIn).typed, (ctx) => (ctx.route === "#/home" ? <Screen ctx={ctx} /> : null));
    act(() => lastCtx?.navigate("#/nowhere"));
    expect(screen.getByText(translate("en", "common.error.notFoundTitle"))).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: translate("en", "common.backHome") }));
    expect(screen.getByRole("heading", { name: "screen #/home" })).toBeTruthy();
  });

  test("with the lock on, a history change is written back and the notice shows", () => {
    function Locking({ ctx }: { ctx: ShellContext }) {
      useEffect(() => ctx.onNavigationLockChange(true), [ctx]);
      return <Screen ctx={ctx} />;
    }
    renderShell(fakeSession(signedIn).typed, (ctx) => <Locking ctx={ctx} />);
    act(() => {
      window.location.hash = "#/teaching";
      window.dispatchEvent(new HashChangeEvent("hashchange"));
    });
    expect(window.location.hash).toBe("#/home");
    expect(screen.getByRole("heading", { name: "screen #/home" })).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe(translate("en", "common.navLockedNotice"));
    expect(screen.getByRole("link", { name: translate("en", "nav.school.teaching") }).getAttribute("aria-disabled")).toBe("true");
    // A tab is refused the same way; passing the lock is the screen's explicit choice.
    fireEvent.click(screen.getByRole("link", { name: translate("en", "nav.school.teaching") }));
    expect(window.location.hash).toBe("#/home");
    act(() => lastCtx?.navigate("#/teaching", { bypassLock: true }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  test("a refusing guard keeps the route without a notice", () => {
    function Guarding({ ctx }: { ctx: ShellContext }) {
      useEffect(() => ctx.onBeforeNavigateChange((target) => target !== "#/teaching"), [ctx]);
      return <Screen ctx={ctx} />;
    }
    renderShell(fakeSession(signedIn).typed, (ctx) => <Guarding ctx={ctx} />);
    act(() => {
      window.location.hash = "#/teaching";
      window.dispatchEvent(new HashChangeEvent("hashchange"));
    });
    expect(window.location.hash).toBe("#/home");
    expect(screen.queryByRole("alert")).toBeNull();
    act(() => lastCtx?.navigate("#/messages"));
    expect(window.location.hash).toBe("#/messages");
  });

  test("a failing screen is contained and the navigation still leads elsewhere", () => {
    const quiet = (event: ErrorEvent) => event.preventDefault();
    window.addEventListener("error", quiet);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    function Failing(): never {
      throw new Error("screen failed");
    }
    renderShell(fakeSession(signedIn).typed, (ctx) => (ctx.route === "#/home" ? <Failing /> : <Screen ctx={ctx} />));
    expect(screen.getByRole("alert").textContent).toContain(translate("en", "common.error.boundaryTitle"));
    fireEvent.click(screen.getByRole("link", { name: translate("en", "nav.school.teaching") }));
    expect(screen.getByRole("heading", { name: "screen #/teaching" })).toBeTruthy();
    window.removeEventListener("error", quiet);
    vi.restoreAllMocks();
  });
});

describe("header", () => {
  test.each([
    [0, "Notifications"],
    [2, "Notifications 2"],
  ])("with %i unread the bell is named %j and opens the messages", async (unread, name) => {
    renderShell(fakeSession(signedIn, unread).typed);
    await settle();
    const bell = screen.getByRole("button", { name });
    expect(bell.getAttribute("aria-label")).toBe(name);
    fireEvent.click(bell);
    expect(window.location.hash).toBe("#/messages");
  });

  test("the theme toggle cycles and stores the preference", () => {
    renderShell(fakeSession(signedIn).typed);
    const toggle = () => screen.getByRole("button", { name: /^Theme: / });
    expect(toggle().getAttribute("aria-label")).toBe("Theme: Use system setting");
    fireEvent.click(toggle());
    expect(toggle().getAttribute("aria-label")).toBe("Theme: Light");
    fireEvent.click(toggle());
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(localStorage.getItem("quillbrook.theme")).toBe("dark");
  });

  test("the system preference follows the system scheme without a reload", () => {
    const listeners = new Set<() => void>();
    const query = {
      matches: true,
      addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
      removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
    };
    vi.stubGlobal("matchMedia", () => query);
    renderShell(fakeSession(signedIn).typed);
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    query.matches = false;
    act(() => listeners.forEach((listener) => listener()));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
  });

  test("a right-to-left language turns the document and is remembered", () => {
    renderShell(fakeSession(signedIn).typed);
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "ar" } });
    expect(document.documentElement.getAttribute("dir")).toBe("rtl");
    expect(document.documentElement.getAttribute("lang")).toBe("ar");
    expect(document.title).toBe(`${translate("ar", "common.appName")} · ${translate("ar", "common.role.school")}`);
    expect(localStorage.getItem("quillbrook.locale")).toBe("ar");
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "zh" } });
    expect(document.documentElement.getAttribute("dir")).toBe("ltr");
    expect(document.documentElement.getAttribute("lang")).toBe("zh-CN");
  });
});

describe("session upkeep", () => {
  const networkFailure: SessionSnapshot = Object.freeze({
    phase: "anonymous",
    generation: 3,
    user: null,
    school: null,
    error: Object.freeze({ kind: "network", code: "NETWORK_FAILED", message: "x" }),
    restorable: true,
  });

  test("the shell restores at start and revalidates when the window returns", () => {
    const { session } = fakeSession(signedIn);
    renderShell(session as unknown as SmsSession);
    expect(session.restore).toHaveBeenCalledOnce();
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(session.revalidate).toHaveBeenCalledOnce();
  });

  test.each([
    ["shows one-time codes", true],
    ["shows none", false],
  ])("while a screen %s, the revalidation keeps the sign-in on a network failure: %s", (_label, codes) => {
    const { session } = fakeSession(signedIn);
    renderShell(session as unknown as SmsSession, (ctx) => <CodesScreen ctx={ctx} shown={codes} />);
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(session.revalidate).toHaveBeenCalledWith({ keepOnNetworkFailure: codes });
  });

  test("once the codes are put away, the revalidation no longer keeps the sign-in", async () => {
    const { session } = fakeSession(signedIn);
    renderShell(session as unknown as SmsSession, (ctx) => <CodesScreen ctx={ctx} shown />);
    fireEvent.click(screen.getByRole("button", { name: "put away" }));
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(session.revalidate).toHaveBeenCalledWith({ keepOnNetworkFailure: false });
  });

  test("a restore that failed for the network is retried when the window returns, unless the form was begun", async () => {
    const { session } = fakeSession(networkFailure);
    renderShell(session as unknown as SmsSession);
    expect(signInScreens.at(-1)).toMatchObject({ busy: false, error: networkFailure.error });
    expect(signInScreens.at(-1)?.onRetryRestore).toBeTypeOf("function");
    act(() => {
      window.dispatchEvent(new Event("online"));
    });
    await settle();
    expect(session.restore).toHaveBeenCalledTimes(2);
    fireEvent.change(screen.getByRole("textbox", { name: "account" }), { target: { value: "adm" } });
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(session.restore).toHaveBeenCalledTimes(2);
  });

  test("a failure that cannot be restored offers no retry", () => {
    const { session } = fakeSession({ ...networkFailure, restorable: undefined });
    renderShell(session as unknown as SmsSession);
    expect(signInScreens.at(-1)?.onRetryRestore).toBeUndefined();
  });

  test("signing out shows the sign-in screen, and the frame returns after a new sign-in", async () => {
    const { typed, publish } = fakeSession(signedIn);
    renderShell(typed);
    act(() => publish({ phase: "anonymous", generation: 3, user: null, school: null, error: null }));
    expect(screen.getByRole("heading", { name: "sign in" })).toBeTruthy();
    await nextFrame();
    expect(document.activeElement).toBe(screen.getByRole("heading", { name: "sign in" }));
    act(() => publish({ ...signedIn, generation: 5 }));
    expect(screen.getByRole("navigation")).toBeTruthy();
    expect(lastCtx?.generation).toBe(5);
  });
});
