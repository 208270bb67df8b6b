import {
  useId,
  useRef,
  type CSSProperties,
  type HTMLAttributes,
  type MouseEvent,
  type ReactNode,
} from "react";
import { Icon } from "./Icon";
import { useDialogAccessibility } from "./useDialogAccessibility";

export const defaultCloseAriaLabel = "关闭";

export interface DialogProps extends Omit<HTMLAttributes<HTMLDivElement>, "title"> {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  footer?: ReactNode;
  closeAriaLabel?: string;
  "data-ui-id"?: string;
}

export interface ModalProps extends DialogProps {
  /** The on-screen keyboard's inset; the dialog is lifted by it. */
  vvOffsetPx?: number;
}

interface DialogFrameProps extends DialogProps {
  dialogClassName: string;
  backdropClassName: string;
}

/** Backdrop, dialog, header, body and footer shared by the modal and the sheet. */
export function DialogFrame({
  open,
  onClose,
  title,
  footer,
  closeAriaLabel = defaultCloseAriaLabel,
  dialogClassName,
  backdropClassName,
  className,
  children,
  ...rest
}: DialogFrameProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const titleId = useId();
  // A press that starts inside the dialog and ends on the veil (selecting text in a field, say)
  // is not a click on the veil.
  const pressStartedInside = useRef(false);
  useDialogAccessibility(open, dialogRef, onClose);

  if (!open) return null;

  const onBackdropMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    pressStartedInside.current = event.target !== event.currentTarget;
  };
  const onBackdropClick = (event: MouseEvent<HTMLDivElement>) => {
    const startedInside = pressStartedInside.current;
    pressStartedInside.current = false;
    if (event.target === event.currentTarget && !startedInside) onClose();
  };

  return (
    <div className={backdropClassName} onMouseDown={onBackdropMouseDown} onClick={onBackdropClick}>
      <div
        {...rest}
        ref={dialogRef}
        className={[dialogClassName, className].filter(Boolean).join(" ")}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <div className="vq-dialog-header">
          <h2 className="vq-dialog-title" id={titleId}>
            {title}
          </h2>
          <button type="button" className="vq-dialog-close" aria-label={closeAriaLabel} onClick={onClose}>
            <Icon name="close" size={20} />
          </button>
        </div>
        <div className="vq-dialog-body">{children}</div>
        {footer != null && footer !== false ? <div className="vq-dialog-footer">{footer}</div> : null}
      </div>
    </div>
  );
}

/** Whole pixels, never below 0; anything that is not a number counts as 0. */
export function keyboardOffsetPx(value: number | undefined): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return 0;
  return Math.max(0, Math.round(value));
}

export function Modal({ vvOffsetPx = 0, style, ...props }: ModalProps) {
  // The modal's own copy of the keyboard inset; its style rule lifts it by this amount.
  const lifted = { ...style, "--vq-vv-offset": `${keyboardOffsetPx(vvOffsetPx)}px` } as CSSProperties;
  return <DialogFrame {...props} style={lifted} dialogClassName="vq-modal" backdropClassName="vq-overlay-backdrop" />;
}
