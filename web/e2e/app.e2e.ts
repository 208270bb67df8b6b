// The built school app is served by the fake service in plain-browser mode.
import { expect, test } from "./support/fixtures";

test("the school app loads from the fake service", async ({ page, fake }) => {
  const failures: string[] = [];
  page.on("pageerror", (error) => failures.push(error.message));
  await page.goto(`${fake.origin}/`);
  await expect(page.locator("#root")).not.toBeEmpty();
  expect(failures).toEqual([]);
});
