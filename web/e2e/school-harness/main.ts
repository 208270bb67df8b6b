// A test page that signs in and runs the school client's exports in the browser against the fake
// service, so that the tests see the browser's own download of a CSV file.
import { createRequestClient, createSession } from "@quillbrook/core";
import { saveFile } from "../../apps/school/src/saveFile";
import { csvFile, exportAudit, exportClassRoster, type CsvExport } from "../../apps/school/src/school-api";

const session = createSession("school");
const api = createRequestClient(session);

const settle = <T>(work: Promise<T>) =>
  work.then(
    (value) => ({ ok: true as const, value }),
    (error: unknown) => ({ ok: false as const, message: String((error as Error | null)?.message ?? error) }),
  );

/** Saves the export's file as a screen does and answers with what the screen shows of it. */
const saved = (work: Promise<CsvExport>) =>
  settle(
    work.then(({ file, count }) => {
      saveFile(file);
      return { filename: file.name, count };
    }),
  );

const schoolHarness = {
  signIn: (account: string, password: string) => settle(session.login({ account, password }).then(() => undefined)),
  download: (text: string, name: string) => saveFile(csvFile(text, name)),
  exportAudit: (q: string) => saved(exportAudit(api, { q })),
  exportRoster: (classId: string) => saved(exportClassRoster(api, classId)),
  links: () => document.querySelectorAll("a").length,
};

declare global {
  interface Window {
    __qbSchool: typeof schoolHarness;
  }
}
window.__qbSchool = schoolHarness;
