// Build settings and fixed limits of the request layer.

declare const __QB_SERVICE_HOST__: string;
declare const __QB_CLIENT_VERSION__: string;

/** The one host of the school service, fixed at build time. */
export const SERVICE_HOST: string = __QB_SERVICE_HOST__;
export const SERVICE_ORIGIN = `https://${SERVICE_HOST}`;
export const CLIENT_VERSION: string = __QB_CLIENT_VERSION__;

export const DEFAULT_TIMEOUT_MS = 15_000;
export const STREAM_TIMEOUT_MS = 90_000;
export const MAX_UPLOAD_TIMEOUT_MS = 15_000;
export const MAX_IMAGE_PATH_LENGTH = 1_024;
export const MAX_IMAGE_BYTES = 20 * 1024 * 1024;
export const BASE64_SLICE_BYTES = 8_192;
export const GUEST_DEVICE_PATTERN = /^[A-Za-z0-9_-]{22,64}$/;

/** Statuses whose answers never carry a body. */
export const NULL_BODY_STATUSES: ReadonlySet<number> = new Set([101, 103, 204, 205, 304]);
