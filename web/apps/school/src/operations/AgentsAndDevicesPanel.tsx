// The agents and devices sub-pages: the print and scan agents linked by a one-time pairing code,
// and the school's own scanners, printers and multifunction devices.
import { formatDateTime, localeLanguageTag, translate, type ShellContext } from "@quillbrook/core";
import { Badge, BidiText, Button, Card, EmptyState, HairlineItem, HairlineList } from "@quillbrook/design-system";
import { useRef, useState, type FormEvent } from "react";
import {
  DEFAULT_DEVICE_TYPE,
  type AgentRecord,
  type DeviceType,
  type SchoolDevice,
  addDevice,
  createPairingCode,
  loadDevices,
  removeDevice,
  testDevice,
} from "../school-api";
import { useFocusRescue } from "../useFocusRescue";
import { LoadGate } from "../LoadGate";
import { useLatestLoad } from "../useLatestLoad";
import { ConfirmDialog } from "./ConfirmDialog";
import { DEVICE_KIND_LABELS, DEVICE_LIMITS, isNetworkKind, newDeviceBody, type DeviceFormFields } from "./deviceForm";
import { InterfaceText, PanelMessages, SelectField, TextField } from "./panelParts";
import { aboutRecord, usePanelActions } from "./usePanelActions";

export type DevicesMode = "agents" | "devices";

const SEPARATOR = " · ";
const UI = "sch.operations";

function OnlineMark({ online, locale }: { online: boolean; locale: string }) {
  return online ? (
    <InterfaceText locale={locale}>{translate(locale, "common.online")}</InterfaceText>
  ) : (
    <Badge variant="warning" lang={localeLanguageTag(locale)}>
      {translate(locale, "common.offline")}
    </Badge>
  );
}

// The date is in the interface's own format (an Arabic one reads right to left): isolated, never
// forced left to right with the label beside it.
function AgentSubtitle({ agent, locale, timeZone }: { agent: AgentRecord; locale: string; timeZone: string | undefined }) {
  const first =
    agent.printers.length > 0
      ? `打印机 ${agent.printers.length} 台`
      : agent.platform !== undefined && agent.platform !== ""
        ? agent.platform
        : "校级代理";
  if (agent.lastPollAt <= 0) return <>{first}</>;
  return (
    <>
      {`${first}${SEPARATOR}最近联络 `}
      <bdi lang={localeLanguageTag(locale)}>{formatDateTime(locale, agent.lastPollAt, timeZone)}</bdi>
    </>
  );
}

/** What a device is called in its line and in the notices about it. */
export function deviceLabel(device: SchoolDevice): string {
  return device.location !== "" ? `${device.location}${SEPARATOR}${device.model}` : device.model;
}

const emptyForm = (): DeviceFormFields => ({ type: DEFAULT_DEVICE_TYPE, model: "", location: "", ip: "" });

export function AgentsAndDevicesPanel({ ctx, mode }: { ctx: ShellContext; mode: DevicesMode }) {
  const { api, locale } = ctx;
  const schoolId = ctx.user.school_id;
  const timeZone = ctx.school?.school_timezone;
  const load = useLatestLoad((signal) => loadDevices(api, schoolId, signal), [api, schoolId], schoolId);
  const actions = usePanelActions(locale);
  const { busy, run, setNotice, setError } = actions;
  const [pairing, setPairing] = useState<{ code: string; expireMinutes: number } | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [form, setForm] = useState(emptyForm);
  const [removing, setRemoving] = useState<SchoolDevice | null>(null);

  const data = load.data;
  const root = useRef<HTMLDivElement>(null);
  useFocusRescue(root);
  const field = (name: keyof DeviceFormFields) => (value: string) => setForm((current) => ({ ...current, [name]: value }));

  const pair = () =>
    void run("pair", () => createPairingCode(api), (result) => {
      setPairing(result);
      setNotice(`配对码已生成，${result.expireMinutes} 分钟内有效`);
    });

  const submitDevice = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    const body = newDeviceBody(form);
    if (!body.ok) {
      setError(body.error);
      return;
    }
    void run("add", () => addDevice(api, schoolId, body.value), () => {
      setForm((current) => ({ ...emptyForm(), type: current.type }));
      setFormOpen(false);
      setNotice("设备已添加");
      load.reload();
    });
  };

  const test = (device: SchoolDevice) =>
    void run(`test-${device.id}`, aboutRecord(deviceLabel(device), () => testDevice(api, device.id)), (result) => {
      setNotice(
        result.online
          ? `${device.model} 连接正常`
          : `${device.model} 无法连接${result.error !== null && result.error !== "" ? `：${result.error}` : ""}`,
      );
      load.reload();
    });

  const confirmRemove = () => {
    const device = removing;
    if (device === null) return;
    void run(`del-${device.id}`, aboutRecord(deviceLabel(device), () => removeDevice(api, device.id)), () => {
      setRemoving(null);
      setNotice(`已移除设备：${deviceLabel(device)}`);
      load.reload();
    });
  };

  const agents = data?.agentStatus.agents ?? [];
  const devices = data?.devices ?? [];

  const agentsView = (
    <>
      {pairing !== null ? (
        <Card data-ui-id={`${UI}.pairCard`}>
          <div className="vq-stack-sm">
            <p className="vq-text-secondary">有效期 {pairing.expireMinutes} 分钟</p>
            <p className="vq-page-heading">
              <BidiText variant="id" data-ui-id={`${UI}.pairCode`}>
                {pairing.code}
              </BidiText>
            </p>
            <div>
              <Button variant="ghost" size="sm" onClick={() => setPairing(null)} data-ui-id={`${UI}.dismissPairCode`}>
                不再显示
              </Button>
            </div>
          </div>
        </Card>
      ) : null}
      {agents.length === 0 ? (
        <EmptyState
          title={<InterfaceText locale={locale}>{translate(locale, "school.emptyPrintAgent")}</InterfaceText>}
          description="生成配对码后，在代理程序中输入即可绑定。"
        />
      ) : (
        <HairlineList data-ui-id={`${UI}.agentList`}>
          {agents.map((agent) => (
            <HairlineItem
              key={agent.agentId}
              data-ui-id={`${UI}.agent.${agent.agentId}`}
              title={agent.agentName !== undefined && agent.agentName !== "" ? agent.agentName : agent.agentId}
              subtitle={<AgentSubtitle agent={agent} locale={locale} timeZone={timeZone} />}
              trailing={<OnlineMark online={agent.online} locale={locale} />}
            />
          ))}
        </HairlineList>
      )}
      <Button variant="secondary" fullWidth loading={load.loading} onClick={load.reload} data-ui-id={`${UI}.refresh`}>
        <InterfaceText locale={locale}>{translate(locale, "common.refresh")}</InterfaceText>
      </Button>
      <Button fullWidth loading={busy === "pair"} onClick={pair} data-ui-id={`${UI}.pair`}>
        生成配对码
      </Button>
    </>
  );

  const networkKind = isNetworkKind(form.type);
  const devicesView = (
    <>
      <div className="vq-row-between">
        <h2 className="vq-section-heading">校级设备</h2>
        <Button variant="secondary" size="sm" onClick={() => setFormOpen((open) => !open)} data-ui-id={`${UI}.toggleAddDevice`}>
          {formOpen ? <InterfaceText locale={locale}>{translate(locale, "common.cancel")}</InterfaceText> : "添加设备"}
        </Button>
      </div>
      {formOpen ? (
        <Card>
          <form className="vq-stack" onSubmit={submitDevice} data-ui-id={`${UI}.deviceForm`}>
            <SelectField
              id="sch-dev-kind"
              label="设备类型"
              value={form.type}
              onValue={(value) => field("type")(value as DeviceType)}
              choices={Object.entries(DEVICE_KIND_LABELS).map(([value, label]) => ({ value, label }))}
              data-ui-id={`${UI}.deviceKind`}
            />
            <TextField
              id="sch-dev-model"
              label="设备型号"
              required
              maxLength={DEVICE_LIMITS.model}
              value={form.model}
              onValue={field("model")}
              data-ui-id={`${UI}.deviceModel`}
            />
            <TextField
              id="sch-dev-location"
              label="放置位置"
              maxLength={DEVICE_LIMITS.location}
              value={form.location}
              onValue={field("location")}
              data-ui-id={`${UI}.deviceLocation`}
            />
            <TextField
              id="sch-dev-ip"
              label="IP 地址"
              required={networkKind}
              maxLength={DEVICE_LIMITS.ip}
              value={form.ip}
              onValue={field("ip")}
              dir="ltr"
              data-ui-id={`${UI}.deviceIp`}
            />
            <Button type="submit" loading={busy === "add"} data-ui-id={`${UI}.addDevice`}>
              确认绑定
            </Button>
          </form>
        </Card>
      ) : null}
      {devices.length === 0 ? (
        <EmptyState title="暂未绑定校级设备" description="可添加学校扫描仪、打印机或复合一体机。" />
      ) : (
        <HairlineList tabIndex={-1} data-ui-id={`${UI}.deviceList`}>
          {devices.map((device) => (
            <HairlineItem
              key={device.id}
              data-ui-id={`${UI}.device.${device.id}`}
              title={deviceLabel(device)}
              subtitle={
                <>
                  {DEVICE_KIND_LABELS[device.type]}
                  {device.ip !== null && device.ip !== "" ? (
                    <>
                      {SEPARATOR}IP <BidiText variant="id">{device.ip}</BidiText>
                    </>
                  ) : null}
                  {device.check_error !== null && device.check_error !== "" ? `${SEPARATOR}${device.check_error}` : null}
                </>
              }
              trailing={
                <>
                  <OnlineMark online={device.status === "online"} locale={locale} />
                  <Button
                    variant="secondary"
                    size="sm"
                    loading={busy === `test-${device.id}`}
                    onClick={() => test(device)}
                    data-ui-id={`${UI}.testDevice.${device.id}`}
                  >
                    检测
                  </Button>
                  <Button
                    variant="ghost"
                    size="sm"
                    loading={busy === `del-${device.id}`}
                    onClick={() => {
                      if (busy === null) setRemoving(device);
                    }}
                    data-ui-id={`${UI}.removeDevice.${device.id}`}
                  >
                    移除
                  </Button>
                </>
              }
            />
          ))}
        </HairlineList>
      )}
      <ConfirmDialog
        locale={locale}
        question={removing !== null ? `确定移除设备“${deviceLabel(removing)}”吗？` : null}
        title="移除设备"
        confirmLabel="移除"
        busy={removing !== null && busy === `del-${removing.id}`}
        onConfirm={confirmRemove}
        onCancel={() => setRemoving(null)}
        uiId={`${UI}.confirmRemoveDevice`}
        messages={{ notice: actions.notice, error: actions.error, errorLang: actions.errorLang, uiPrefix: UI }}
      />
    </>
  );

  return (
    <div className="vq-stack" ref={root} data-ui-id={`${UI}.${mode}`}>
      <PanelMessages notice={actions.notice} error={actions.error} errorLang={actions.errorLang} uiPrefix={UI} held={removing !== null} />
      <LoadGate
        locale={locale}
        loading={load.loading}
        error={load.error}
        hasData={data !== null}
        onRetry={load.reload}
        uiIds={{ retry: `${UI}.retry` }}
      >
        {mode === "agents" ? agentsView : devicesView}
      </LoadGate>
    </div>
  );
}
