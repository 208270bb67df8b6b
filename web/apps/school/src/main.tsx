import "@quillbrook/design-system";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <div data-ui-id="sch.root">Quillbrook School</div>
    </StrictMode>,
  );
}
