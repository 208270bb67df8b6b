// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";

// Every catalog is bundled, so the waiting path only runs with loads that the test controls.
const loads = vi.hoisted(() => ({ waiting: false, pending: new Map<string, { resolve(): void; reject(e: Error): void }>() }));
vi.mock("./index", async (original) => {
  const real = await original<typeof import("./index")>();
  return {
    ...real,
    isCatalogLoaded: (locale: unknown) => !loads.waiting && real.isCatalogLoaded(locale),
    loadCatalog: (locale: string) =>
      new Promise<void>((resolve, reject) => {
        loads.pending.set(locale, { resolve, reject });
      }),
  };
});

const { LocaleSelect } = await import("./LocaleSelect");

beforeEach(() => {
  loads.waiting = false;
  loads.pending.clear();
});
afterEach(cleanup);

function renderSelect(onChange = vi.fn()) {
  render(<LocaleSelect id="lang" locale="zh" onChange={onChange} data-ui-id="core.shell.languageSelect" />);
  return { onChange, select: screen.getByRole("combobox", { name: "界面语言" }) as HTMLSelectElement };
}

test("offers the 21 locales by their own names with their language tags", () => {
  const { select } = renderSelect();
  const options = [...select.options];
  expect(options).toHaveLength(21);
  expect(options[0]).toMatchObject({ value: "zh", text: "简体中文", lang: "zh-CN" });
  expect(options.find((option) => option.value === "ar")).toMatchObject({ lang: "ar", text: "العربية" });
  expect(select.dataset.uiId).toBe("core.shell.languageSelect");
});

test("a loaded catalog switches at once", () => {
  const { select, onChange } = renderSelect();
  fireEvent.change(select, { target: { value: "ar" } });
  expect(onChange).toHaveBeenCalledWith("ar");
});

test("choosing a second language while the first is still loading applies only the second", async () => {
  loads.waiting = true;
  const { select, onChange } = renderSelect();
  fireEvent.change(select, { target: { value: "en" } });
  expect(select.disabled).toBe(true);
  expect(select.getAttribute("aria-busy")).toBe("true");
  // A disabled select takes no input from the user; the second choice arrives all the same.
  select.disabled = false;
  fireEvent.change(select, { target: { value: "fr" } });
  await act(async () => loads.pending.get("fr")?.resolve());
  await act(async () => loads.pending.get("en")?.resolve());
  expect(onChange.mock.calls).toEqual([["fr"]]);
  expect(select.getAttribute("aria-busy")).toBeNull();
});

test("a failed load changes nothing and ends the busy state", async () => {
  loads.waiting = true;
  const { select, onChange } = renderSelect();
  fireEvent.change(select, { target: { value: "de" } });
  await act(async () => loads.pending.get("de")?.reject(new Error("no catalog")));
  expect(onChange).not.toHaveBeenCalled();
  expect(select.disabled).toBe(false);
});

test("a load that ends after the selector is gone changes nothing", async () => {
  loads.waiting = true;
  const { select, onChange } = renderSelect();
  fireEvent.change(select, { target: { value: "ja" } });
  cleanup();
  await act(async () => loads.pending.get("ja")?.resolve());
  expect(onChange).not.toHaveBeenCalled();
});

test("an unsupported value is ignored", () => {
  const { select, onChange } = renderSelect();
  const foreign = document.createElement("option");
  foreign.value = "sv";
  select.append(foreign);
  fireEvent.change(select, { target: { value: "sv" } });
  expect(onChange).not.toHaveBeenCalled();
});
