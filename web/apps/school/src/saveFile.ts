// Saving a file the user asked for: a link clicked once and its object URL revoked a second
// later (inside the desktop host the click becomes a download of the host's own).
import type { DownloadFile } from "./school-api";

export const REVOKE_DELAY_MS = 1000;

export function saveFile(file: DownloadFile): void {
  if (typeof document === "undefined" || typeof URL === "undefined" || typeof URL.createObjectURL !== "function") return;
  const url = URL.createObjectURL(file.blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = file.name;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), REVOKE_DELAY_MS);
  }
}
