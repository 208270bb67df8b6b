// Which addresses the client may ask for: below the API prefix, or one of two image families,
// on the base origin only, with nothing that could carry a credential or a path trick.
import { API_PREFIX } from "../contract";
import { baseOriginError, urlRefusedError } from "./httpErrors";
import { MAX_IMAGE_PATH_LENGTH } from "./settings";

// eslint-disable-next-line no-control-regex -- control characters are what it refuses
const FORBIDDEN_CHARACTERS = /[\\#\u0000-\u0020\u007f-\u009f]/;
const UPLOAD_IMAGE = /^\/uploads\/[A-Za-z0-9_./-]+\.(?:png|jpe?g|webp)$/i;
const SUBMISSION_IMAGE =
  /^\/api\/mistakes\/[A-Za-z0-9_-]{1,128}\/submissions\/[A-Za-z0-9_-]{1,128}\/images\/[A-Za-z0-9_-]{1,128}$/;
const ENCODED_TRICK = /%(?:2e|2f|5c|25)/i;
const SECRET_QUERY_KEY = /^(?:token|access_token|authorization|password)$/i;

function isImagePath(path: string): boolean {
  return UPLOAD_IMAGE.test(path) || SUBMISSION_IMAGE.test(path);
}

/** Checks `path` against `baseOrigin` and returns the full URL text to request. */
export function guardUrl(path: unknown, baseOrigin: unknown, image = false): string {
  if (typeof baseOrigin !== "string" || !/^https?:\/\//.test(baseOrigin)) throw baseOriginError();
  if (typeof path !== "string" || FORBIDDEN_CHARACTERS.test(path)) throw urlRefusedError();
  if (image) {
    if (path.length > MAX_IMAGE_PATH_LENGTH || !isImagePath(path)) throw urlRefusedError();
  } else if (!path.startsWith(API_PREFIX)) {
    throw urlRefusedError();
  }

  const pathPart = path.split("?", 1)[0] ?? "";
  if (pathPart.includes("//") || ENCODED_TRICK.test(pathPart)) throw urlRefusedError();
  if (pathPart.split("/").some((segment) => segment === "." || segment === "..")) throw urlRefusedError();

  let url: URL;
  try {
    url = new URL(path, baseOrigin);
  } catch {
    throw urlRefusedError();
  }
  if (url.origin !== baseOrigin) throw urlRefusedError();
  if (image) {
    if (!isImagePath(url.pathname) || url.search !== "" || path.includes("?")) throw urlRefusedError();
  } else if (!url.pathname.startsWith(API_PREFIX)) {
    throw urlRefusedError();
  }
  if (url.username !== "" || url.password !== "") throw urlRefusedError();
  for (const key of url.searchParams.keys()) {
    if (SECRET_QUERY_KEY.test(key)) throw urlRefusedError();
  }
  return url.href;
}
