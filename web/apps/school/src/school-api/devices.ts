// Readers of the school's devices and of the print agents' status.
import { serviceContract } from "@quillbrook/core";
import {
  flag,
  object,
  optionalBoolean,
  optionalString,
  rate,
  readList,
  requiredText,
  sameSchool,
  stringOrNull,
  text,
  type Fields,
} from "./values";

const { DEVICE_TYPES, DEVICE_STATUS, DEFAULT_CALIBRATION_STATUS } = serviceContract;

export type DeviceType = (typeof DEVICE_TYPES)[number];
export type DeviceStatus = (typeof DEVICE_STATUS)[keyof typeof DEVICE_STATUS];
export const DEFAULT_DEVICE_TYPE: DeviceType = DEVICE_TYPES[0];

export interface SchoolDevice {
  id: string;
  school_id: string;
  type: DeviceType;
  model: string;
  location: string;
  ip: string | null;
  status: DeviceStatus;
  calibration_status: string;
  last_checked_at: string | null;
  check_error: string | null;
  created_at: string;
}

function deviceType(value: unknown): DeviceType {
  return (DEVICE_TYPES as readonly unknown[]).includes(value) ? (value as DeviceType) : DEFAULT_DEVICE_TYPE;
}

export function readSchoolDevice(value: unknown, schoolId: string): SchoolDevice {
  const fields = object(value);
  const id = requiredText(fields.id);
  return {
    id,
    school_id: sameSchool(fields.school_id, schoolId),
    type: deviceType(fields.type),
    model: text(fields.model, id),
    location: text(fields.location),
    ip: stringOrNull(fields.ip),
    status: fields.status === DEVICE_STATUS.online ? DEVICE_STATUS.online : DEVICE_STATUS.offline,
    calibration_status: text(fields.calibration_status, DEFAULT_CALIBRATION_STATUS),
    last_checked_at: stringOrNull(fields.last_checked_at),
    check_error: stringOrNull(fields.check_error),
    created_at: text(fields.created_at),
  };
}

export interface AgentPrinter {
  localDeviceId?: string;
  name: string;
  model?: string;
  status?: string;
  workOffline: boolean;
  queueReady?: boolean;
  agentId: string;
  agentOnline: boolean;
}

export interface AgentScanner {
  localDeviceId: string;
  name: string;
  model?: string;
  status?: string;
  available?: boolean;
  agentId: string;
  agentOnline: boolean;
}

export interface AgentRecord {
  agentId: string;
  online: boolean;
  lastPollAt: number;
  agentName?: string;
  platform?: string;
  version?: string;
  printers: AgentPrinter[];
  scanners: AgentScanner[];
  printerProbeError?: string;
  scannerProbeError?: string;
}

export interface AgentStatus {
  online: boolean;
  lastPollAt: number | null;
  agentName?: string;
  platform?: string;
  agents: AgentRecord[];
  printers: AgentPrinter[];
  scanners: AgentScanner[];
  printerProbeError?: string;
  scannerProbeError?: string;
}

/** The agent id given to an agent record that names none. */
export const DEFAULT_AGENT_ID = "agent";

/** `{[name]: value}` when the value is a string, else nothing, so absent members stay absent. */
function maybeString<K extends string>(name: K, value: unknown): { [P in K]?: string } {
  const found = optionalString(value);
  return (found === undefined ? {} : { [name]: found }) as { [P in K]?: string };
}

function maybeBoolean<K extends string>(name: K, value: unknown): { [P in K]?: boolean } {
  const found = optionalBoolean(value);
  return (found === undefined ? {} : { [name]: found }) as { [P in K]?: boolean };
}

function objectsOf(value: unknown): Fields[] {
  return Array.isArray(value)
    ? value.filter((item): item is Fields => typeof item === "object" && item !== null && !Array.isArray(item))
    : [];
}

/** A device's own flag when it sends one, else its agent's. */
function agentOnlineOf(fields: Fields, agentOnline: boolean): boolean {
  return typeof fields.agentOnline === "boolean" ? fields.agentOnline : agentOnline;
}

function readPrinter(fields: Fields, agentId: string, agentOnline: boolean): AgentPrinter {
  return {
    ...maybeString("localDeviceId", fields.localDeviceId),
    name: text(fields.name),
    ...maybeString("model", fields.model),
    ...maybeString("status", fields.status),
    workOffline: flag(fields.workOffline),
    ...maybeBoolean("queueReady", fields.queueReady),
    agentId: text(fields.agentId, agentId),
    agentOnline: agentOnlineOf(fields, agentOnline),
  };
}

function readScanner(fields: Fields, agentId: string, agentOnline: boolean): AgentScanner {
  return {
    localDeviceId: text(fields.localDeviceId),
    name: text(fields.name),
    ...maybeString("model", fields.model),
    ...maybeString("status", fields.status),
    ...maybeBoolean("available", fields.available),
    agentId: text(fields.agentId, agentId),
    agentOnline: agentOnlineOf(fields, agentOnline),
  };
}

function readAgent(value: unknown): AgentRecord {
  const fields = object(value);
  const agentId = text(fields.agentId, DEFAULT_AGENT_ID);
  const online = flag(fields.online);
  return {
    agentId,
    online,
    lastPollAt: rate(fields.lastPollAt),
    ...maybeString("agentName", fields.agentName),
    ...maybeString("platform", fields.platform),
    ...maybeString("version", fields.version),
    printers: objectsOf(fields.printers).map((item) => readPrinter(item, agentId, online)),
    scanners: objectsOf(fields.scanners).map((item) => readScanner(item, agentId, online)),
    ...maybeString("printerProbeError", fields.printerProbeError),
    ...maybeString("scannerProbeError", fields.scannerProbeError),
  };
}

export function readAgentStatus(value: unknown): AgentStatus {
  const fields = object(value);
  const agents = fields.agents === undefined ? [] : readList(fields.agents, readAgent);
  return {
    online: flag(fields.online),
    lastPollAt: typeof fields.lastPollAt === "number" && Number.isFinite(fields.lastPollAt) ? fields.lastPollAt : null,
    ...maybeString("agentName", fields.agentName),
    ...maybeString("platform", fields.platform),
    agents,
    printers: agents.flatMap((agent) => agent.printers),
    scanners: agents.flatMap((agent) => agent.scanners),
    ...maybeString("printerProbeError", fields.printerProbeError),
    ...maybeString("scannerProbeError", fields.scannerProbeError),
  };
}

export function readDeviceList(value: unknown, schoolId: string): SchoolDevice[] {
  return readList(value, (item) => readSchoolDevice(item, schoolId));
}
