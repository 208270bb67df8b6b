// A confirmation asked before an action that cannot be taken back, naming what it acts on.
import { translate, useVisualViewport } from "@quillbrook/core";
import { Button, Modal } from "@quillbrook/design-system";
import type { ReactNode } from "react";
import { DialogMessages, InterfaceText } from "./panelParts";

interface ConfirmDialogProps {
  locale: string;
  /** The question, or null while nothing waits for confirmation. */
  question: ReactNode | null;
  title: string;
  confirmLabel: string;
  busy: boolean;
  onConfirm: () => void;
  onCancel: () => void;
  uiId: string;
  /** The panel's messages, shown here while the dialog is open. */
  messages: { notice: string; error: string; errorLang: string | undefined; uiPrefix: string };
}

export function ConfirmDialog(props: ConfirmDialogProps) {
  return props.question !== null ? <OpenConfirmDialog {...props} /> : null;
}

function OpenConfirmDialog(props: ConfirmDialogProps) {
  const { locale, question, busy, onConfirm, onCancel, uiId, messages } = props;
  // Only the open dialog needs the keyboard inset; watching it from here spares the panel a
  // forced layout each time it is drawn.
  const { keyboardInset } = useVisualViewport();
  return (
    <Modal
      open
      onClose={onCancel}
      title={props.title}
      closeAriaLabel={translate(locale, "common.close")}
      vvOffsetPx={keyboardInset}
      data-ui-id={uiId}
      footer={
        <div className="vq-row">
          <Button variant="secondary" onClick={onCancel} data-ui-id={`${uiId}.cancel`}>
            <InterfaceText locale={locale}>{translate(locale, "common.cancel")}</InterfaceText>
          </Button>
          <Button variant="danger" loading={busy} onClick={onConfirm} data-ui-id={`${uiId}.confirm`}>
            {props.confirmLabel}
          </Button>
        </div>
      }
    >
      <p>{question}</p>
      <DialogMessages {...messages} />
    </Modal>
  );
}
