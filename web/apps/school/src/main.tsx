// Boot: one session for the school edition, then the shell with the school's tabs and screens.
import "@quillbrook/design-system";
import { AppShell, createSessionWithSms } from "@quillbrook/core";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { ROUTES, SCHOOL_TABS } from "./routes";
import { renderSchoolRoute, schoolHeaderTitle } from "./schoolApp";

const session = createSessionWithSms("school");
const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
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
}
