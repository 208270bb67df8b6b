// Types of the fake service for the TypeScript browser tests.
export interface FakeOverride {
  path: string;
  method?: string;
  times?: number;
  status?: number;
  headers?: Record<string, string>;
  data?: unknown;
  body?: unknown;
  raw?: string;
  rawBase64?: string;
  chunks?: Array<{ data: string; delayMs?: number }>;
  delayMs?: number;
  hang?: boolean;
  destroy?: boolean;
  serverNow?: string | null;
}

export interface FakeLogEntry {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  at: number;
}

export interface FakeState {
  overrides: FakeOverride[];
  log: FakeLogEntry[];
  tokens: Map<string, { userId: string; appId: string }>;
  clockOffsetMs: number;
}

export interface FakeService {
  httpOrigin: string;
  httpsOrigin: string | undefined;
  readonly state: FakeState;
  reset(): void;
  close(): Promise<void>;
}

export function startFakeService(options?: {
  host?: string;
  httpPort?: number;
  httpsPort?: number;
  tls?: { key: Uint8Array | string; cert: Uint8Array | string };
  appDir?: string;
  mounts?: Record<string, string>;
  /** "demo" (the default) or "large". */
  dataSet?: "demo" | "large";
}): Promise<FakeService>;

export function makeTestCertificates(
  names?: string[],
  outDir?: string,
): { dir: string; caFile: string; key: Uint8Array; cert: Uint8Array };
