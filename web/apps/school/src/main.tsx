// Boot: one session for the school edition, then the shell with the school's tabs and screens.
import "@quillbrook/design-system";
import { AppShell, createSessionWithSms } from "@quillbrook/core";
import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { ROUTES, SCHOOL_TABS } from "./routes";
import { renderSchoolRoute, schoolHeaderTitle } from "./schoolApp";

const session = createSessionWithSms("school");
const container = document.getElementById("root");
if (container) {
  const root = createRoot(container);
  // Committed while the bundle still runs, not in a task queued behind the page's load: the
  // sign-in screen is in the first frame sooner, and the restore's host calls start sooner.
  flushSync(() => {
    root.render(
      <StrictMode>
        <AppShell
          session={session}
          appId="school"
          tabs={SCHOOL_TABS}
          defaultHash={ROUTES.overview}
          headerTitle={schoolHeaderTitle}
          renderRoute={renderSchoolRoute}
        />
      </StrictMode>,
    );
  });
}
