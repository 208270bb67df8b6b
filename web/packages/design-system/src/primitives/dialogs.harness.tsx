// The page of the dialogs' browser checks: an opener and a dialog (the sheet with "#sheet")
// whose body ends, after its last field, in a closed disclosure whose content Tab skips.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { Button, Modal, Sheet } from "../index";

function DialogPage() {
  const [open, setOpen] = useState(false);
  const Dialog = window.location.hash === "#sheet" ? Sheet : Modal;
  return (
    <>
      <Button variant="secondary" onClick={() => setOpen(true)}>
        open
      </Button>
      <Dialog
        open={open}
        onClose={() => setOpen(false)}
        title="Edit class"
        closeAriaLabel="Close"
      >
        <input className="vq-input" aria-label="Class name" />
        <p>Only text here.</p>
        <Button>Save</Button>
        <details>
          <summary tabIndex={-1}>More</summary>
          <button type="button">Folded away</button>
        </details>
      </Dialog>
      <button type="button">after</button>
    </>
  );
}

const root = document.getElementById("root");
if (root) createRoot(root).render(<DialogPage />);
