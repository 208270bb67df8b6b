// The add-device form: its kinds, its limits and the body it sends.
import { type DeviceType } from "../school-api";
import { accept, refuse, trimmedFields, type Checked } from "./fieldRules";

export const DEVICE_KIND_LABELS: Readonly<Record<DeviceType, string>> = Object.freeze({
  printer: "打印机",
  scanner: "扫描仪",
  mfp: "复合一体机",
});

/** Network printers and scanners are reached by their address; a multifunction device by its agent. */
export function isNetworkKind(kind: DeviceType): boolean {
  return kind === "scanner" || kind === "printer";
}

export const DEVICE_LIMITS = { model: 120, location: 120, ip: 80 } as const;

export interface DeviceFormFields {
  type: DeviceType;
  model: string;
  location: string;
  ip: string;
}

export interface NewDevice {
  type: DeviceType;
  model: string;
  location: string;
  ip?: string;
}

export const IP_REQUIRED_TEXT = "网络打印机和扫描仪须填写 IP 地址";

export function newDeviceBody(fields: DeviceFormFields): Checked<NewDevice> {
  const checked = trimmedFields([
    [fields.model, DEVICE_LIMITS.model, "型号"],
    [fields.location, DEVICE_LIMITS.location, "放置位置"],
    [fields.ip, DEVICE_LIMITS.ip, "IP 地址"],
  ]);
  if (!checked.ok) return checked;
  const [model = "", location = "", ip = ""] = checked.value;
  if (model === "") return refuse();
  // An address of spaces alone is no address: a network device without one could never be reached.
  if (ip === "" && isNetworkKind(fields.type)) return refuse(IP_REQUIRED_TEXT);
  return accept(ip === "" ? { type: fields.type, model, location } : { type: fields.type, model, location, ip });
}
