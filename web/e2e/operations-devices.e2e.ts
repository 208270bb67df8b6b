// The agents and devices sub-pages in Chromium against the fake service: the demo school's agents
// and devices, pairing codes, adding, testing and removing devices, refusals, malformed answers
// and hostile names.
import { expect, test } from "./support/fixtures";
import { signInThroughForm } from "./shell-app";
import { bodies, catalog, expectDialogKeyboard, openOperations, requests, ui, writes } from "./operations-support";

test.describe("agents", () => {
  test("the demo school's agents show their printers, last poll and state", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations", "sch.operations.agentList");
    const admin = ui(page, "sch.operations.agent.agent-admin");
    await expect(admin).toContainText("行政楼");
    await expect(admin).toContainText("打印机 1 台");
    await expect(admin).toContainText("最近联络");
    await expect(admin).toContainText(catalog("common.online"));
    await expect(ui(page, "sch.operations.agent.agent-teaching-2f").locator(".vq-badge--warning")).toHaveText(catalog("common.offline"));
  });

  const agentCases = [
    ["no printers and no platform", { agentId: "a-bare", online: true, printers: [] }, "a-bare", "校级代理"],
    ["three printers", { agentId: "a-three", online: true, platform: "linux", printers: [{ name: "p1" }, { name: "p2" }, { name: "p3" }] }, "a-three", "打印机 3 台"],
    ["no printers but a platform", { agentId: "a-mac", online: false, platform: "macos", printers: [] }, "a-mac", "macos"],
  ] as const;
  for (const [label, agent, title, subtitle] of agentCases) test(`an agent with ${label}`, async ({ page, fake }) => {
    fake.override({ path: "/api/print-agents/status", method: "GET", data: { online: true, agents: [agent] } });
    await openOperations(page, fake, "#/operations", "sch.operations.agentList");
    const line = ui(page, `sch.operations.agent.${agent.agentId}`);
    await expect(line).toContainText(title);
    await expect(line.locator(".vq-hairline-subtitle")).toHaveText(subtitle);
  });

  test("a pairing code is asked for once while the request runs, shown with its lifetime and dismissed", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations", "sch.operations.agentList");
    fake.override({ path: "/api/print-agents/pairing-codes", method: "POST", delayMs: 800, data: { code: "Q7K2PX" }, times: 1 });
    const pair = ui(page, "sch.operations.pair");
    await pair.click();
    await expect(pair).toHaveAttribute("aria-busy", "true");
    await expect(pair).toBeDisabled();
    await pair.click({ force: true });
    await expect(ui(page, "sch.operations.pairCode")).toHaveText("Q7K2PX");
    expect(requests(fake, "POST", "/api/print-agents/pairing-codes")).toHaveLength(1);
    expect(bodies(fake, "POST", "/api/print-agents/pairing-codes")).toEqual([{}]);
    await expect(ui(page, "sch.operations.notice")).toHaveText("配对码已生成，15 分钟内有效");
    await expect(ui(page, "sch.operations.pairCard")).toContainText("有效期 15 分钟");
    await ui(page, "sch.operations.dismissPairCode").click();
    await expect(ui(page, "sch.operations.pairCard")).toHaveCount(0);
  });

  test("a refused pairing shows the error's text and keeps the list", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations", "sch.operations.agentList");
    fake.override({ path: "/api/print-agents/pairing-codes", method: "POST", status: 403, body: { ok: false, code: "FORBIDDEN" } });
    await ui(page, "sch.operations.pair").click();
    await expect(ui(page, "sch.operations.error")).toHaveText(catalog("common.error.forbidden"));
    await expect(ui(page, "sch.operations.agentList")).toBeVisible();
  });
});

test.describe("devices", () => {
  test("the demo school's devices show their place, kind, address and check text", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    const printer = ui(page, "sch.operations.device.dev-printer-1");
    await expect(printer.locator(".vq-hairline-title")).toHaveText("行政楼 1F · HP LaserJet M406");
    await expect(printer.locator(".vq-hairline-subtitle")).toHaveText("打印机 · IP 10.0.1.21");
    await expect(ui(page, "sch.operations.device.dev-scanner-2").locator(".vq-hairline-subtitle")).toHaveText("扫描仪 · IP 10.0.2.31 · 连接超时");
    await expect(ui(page, "sch.operations.device.dev-mfp-3").locator(".vq-hairline-title")).toHaveText("Brother MFC-L8900");
    await expect(ui(page, "sch.operations.device.dev-scanner-2").locator(".vq-badge--warning")).toHaveText(catalog("common.offline"));
  });

  test("the add form trims, holds its limits, needs an address for network kinds and sends what it shows", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    await ui(page, "sch.operations.toggleAddDevice").click();
    const model = page.locator("#sch-dev-model");
    const ip = ui(page, "sch.operations.deviceIp");
    await expect(ui(page, "sch.operations.toggleAddDevice")).toHaveText(catalog("common.cancel"));

    // The default kind is a network printer: the address is required.
    await expect(ip).toHaveAttribute("required", "");
    await ui(page, "sch.operations.deviceKind").selectOption("mfp");
    await expect(ip).not.toHaveAttribute("required", "");
    await ui(page, "sch.operations.deviceKind").selectOption("scanner");
    await expect(ip).toHaveAttribute("required", "");

    await model.fill("   ");
    await ip.fill("10.0.0.8");
    await ui(page, "sch.operations.addDevice").click();
    await model.fill("Epson DS-530");
    await ip.fill("   ");
    await ui(page, "sch.operations.addDevice").click();
    await expect(ui(page, "sch.operations.error")).toHaveText("网络打印机和扫描仪须填写 IP 地址");
    expect(writes(fake)).toEqual([]);

    await model.fill("");
    await model.pressSequentially(`${"m".repeat(120)}x`);
    await expect(model).toHaveValue("m".repeat(120));
    await model.fill("  Epson DS-530 ");
    await ui(page, "sch.operations.deviceLocation").fill(" 图书馆 ");
    await ip.fill(" 10.0.3.9 ");
    await ui(page, "sch.operations.addDevice").click();
    await expect(ui(page, "sch.operations.notice")).toHaveText("设备已添加");
    expect(bodies(fake, "POST", "/api/devices")).toEqual([{ type: "scanner", model: "Epson DS-530", location: "图书馆", ip: "10.0.3.9" }]);
    await expect(ui(page, "sch.operations.deviceForm")).toHaveCount(0);
    await expect(ui(page, "sch.operations.deviceList")).toContainText("图书馆 · Epson DS-530");

    // The kind stays for the next device; the other fields are cleared, and no blank address is sent.
    await ui(page, "sch.operations.toggleAddDevice").click();
    await expect(ui(page, "sch.operations.deviceKind")).toHaveValue("scanner");
    await expect(model).toHaveValue("");
    await ui(page, "sch.operations.deviceKind").selectOption("mfp");
    await model.fill("Canon iR");
    await ip.fill("  ");
    await ui(page, "sch.operations.addDevice").click();
    await expect(ui(page, "sch.operations.notice")).toHaveText("设备已添加");
    expect(bodies(fake, "POST", "/api/devices")[1]).toEqual({ type: "mfp", model: "Canon iR", location: "" });
  });

  test("the service's refusal of a device is shown and the form keeps its fields", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    fake.override({ path: "/api/devices", method: "POST", status: 409, body: { ok: false, code: "DEVICE_EXISTS" }, times: 1 });
    await ui(page, "sch.operations.toggleAddDevice").click();
    await page.locator("#sch-dev-model").fill("HP LaserJet M406");
    await ui(page, "sch.operations.deviceIp").fill("10.0.1.21");
    await ui(page, "sch.operations.addDevice").click();
    await expect(ui(page, "sch.operations.error")).toHaveText(catalog("common.error.validation"));
    await expect(page.locator("#sch-dev-model")).toHaveValue("HP LaserJet M406");
  });

  const testCases = [
    ["reachable", { online: true, error: null }, "HP LaserJet M406 连接正常"],
    ["unreachable without a reason", { online: false }, "HP LaserJet M406 无法连接"],
    ["unreachable with a reason", { online: false, error: "端口 9100 无响应" }, "HP LaserJet M406 无法连接：端口 9100 无响应"],
  ] as const;
  for (const [label, answer, notice] of testCases) test(`a test that finds the device ${label} says so and reads the list again`, async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    fake.override({ path: "/api/devices/dev-printer-1/test", method: "POST", data: answer, times: 1 });
    const reads = requests(fake, "GET", "/api/devices").length;
    await ui(page, "sch.operations.testDevice.dev-printer-1").click();
    await expect(ui(page, "sch.operations.notice")).toHaveText(notice);
    expect(bodies(fake, "POST", "/api/devices/dev-printer-1/test")).toEqual([{}]);
    await expect.poll(() => requests(fake, "GET", "/api/devices").length).toBe(reads + 1);
  });

  test("removing a device asks first, naming it; Escape keeps it and the confirmation removes it", async ({ page, fake }) => {
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    const remove = ui(page, "sch.operations.removeDevice.dev-scanner-2");
    await remove.click();
    const dialog = ui(page, "sch.operations.confirmRemoveDevice");
    await expect(dialog).toContainText("确定移除设备“教学楼 2F · Fujitsu fi-8170”吗？");
    await expectDialogKeyboard(page, dialog, remove);
    expect(writes(fake)).toEqual([]);

    await remove.click();
    await ui(page, "sch.operations.confirmRemoveDevice.confirm").click();
    await expect(ui(page, "sch.operations.notice")).toHaveText("已移除设备：教学楼 2F · Fujitsu fi-8170");
    expect(writes(fake)).toEqual(["DELETE /api/devices/dev-scanner-2"]);
    await expect(ui(page, "sch.operations.device.dev-scanner-2")).toHaveCount(0);
    await expect(dialog).toHaveCount(0);
  });

  test("a device of another school fails the whole load: no partial list", async ({ page, fake }) => {
    fake.override({
      path: "/api/devices",
      method: "GET",
      data: [
        { id: "dev-a", school_id: "sch-qingxi", type: "printer", model: "A" },
        { id: "dev-b", school_id: "sch-other", type: "printer", model: "B" },
      ],
    });
    await signInThroughForm(page, fake, "admin", "#/operations/devices");
    await expect(ui(page, "sch.operations.retry")).toBeVisible();
    await expect(page.getByText(catalog("common.error.generic"))).toBeVisible();
    await expect(ui(page, "sch.operations.deviceList")).toHaveCount(0);
  });

  test("a device with an unknown kind reads as a printer named by its id; hostile names stay text", async ({ page, fake }) => {
    const hostile = '<img src=x onerror="window.__opsPwned=1">';
    fake.override({
      path: "/api/devices",
      method: "GET",
      data: [
        { id: "dev-odd", school_id: "sch-qingxi", type: "plotter" },
        { id: "dev-bad", school_id: "sch-qingxi", type: "scanner", model: hostile, location: "<b>库房</b>" },
      ],
    });
    await openOperations(page, fake, "#/operations/devices", "sch.operations.deviceList");
    await expect(ui(page, "sch.operations.device.dev-odd").locator(".vq-hairline-title")).toHaveText("dev-odd");
    await expect(ui(page, "sch.operations.device.dev-odd").locator(".vq-hairline-subtitle")).toHaveText("打印机");
    await expect(ui(page, "sch.operations.device.dev-bad").locator(".vq-hairline-title")).toHaveText(`<b>库房</b> · ${hostile}`);
    await expect(page.locator("img[src=x]")).toHaveCount(0);
    expect(await page.evaluate(() => (window as { __opsPwned?: number }).__opsPwned)).toBeUndefined();
  });
});

