// Pieces every operations panel draws the same way: its notice and action error, its loading
// and load-error states, and labelled form fields.
import { errorText, translate } from "@quillbrook/core";
import { Button, Card, EmptyState, ErrorAlert } from "@quillbrook/design-system";
import type { InputHTMLAttributes, ReactNode, SelectHTMLAttributes, TextareaHTMLAttributes } from "react";

export function PanelMessages({ notice, error, uiPrefix }: { notice: string; error: string; uiPrefix: string }) {
  return (
    <>
      <p role="status" data-ui-id={`${uiPrefix}.notice`} hidden={notice === ""}>
        {notice}
      </p>
      {error !== "" ? <ErrorAlert data-ui-id={`${uiPrefix}.error`}>{error}</ErrorAlert> : null}
    </>
  );
}

interface LoadGateProps {
  locale: string;
  loading: boolean;
  error: unknown;
  /** Whether the panel has data to show; the gate only speaks while it has none. */
  hasData: boolean;
  onRetry: () => void;
  retryUiId: string;
  children: ReactNode;
}

/** The panel's content, or while it has no data yet its loading card or its load error. */
export function LoadGate({ locale, loading, error, hasData, onRetry, retryUiId, children }: LoadGateProps) {
  if (!hasData && loading) {
    return (
      <Card padded role="status">
        {translate(locale, "common.loading")}
      </Card>
    );
  }
  if (!hasData && error !== null && error !== undefined) {
    const title = translate(locale, "common.error.generic");
    const description = errorText(error, locale);
    return (
      <EmptyState
        icon="warning"
        title={title}
        description={description !== title ? description : undefined}
        action={
          <Button onClick={onRetry} data-ui-id={retryUiId}>
            {translate(locale, "common.retry")}
          </Button>
        }
      />
    );
  }
  return <>{children}</>;
}

interface FieldProps extends InputHTMLAttributes<HTMLInputElement> {
  id: string;
  label: ReactNode;
  value: string;
  onValue: (value: string) => void;
  "data-ui-id"?: string;
}

export function TextField({ id, label, value, onValue, className, ...rest }: FieldProps) {
  return (
    <div className="vq-field">
      <label className="vq-label" htmlFor={id}>
        {label}
      </label>
      <input
        {...rest}
        id={id}
        className={["vq-input", className].filter(Boolean).join(" ")}
        value={value}
        onChange={(event) => onValue(event.target.value)}
      />
    </div>
  );
}

interface AreaProps extends TextareaHTMLAttributes<HTMLTextAreaElement> {
  id: string;
  label: ReactNode;
  value: string;
  onValue: (value: string) => void;
  "data-ui-id"?: string;
}

export function TextAreaField({ id, label, value, onValue, ...rest }: AreaProps) {
  return (
    <div className="vq-field">
      <label className="vq-label" htmlFor={id}>
        {label}
      </label>
      <textarea {...rest} id={id} className="vq-textarea" value={value} onChange={(event) => onValue(event.target.value)} />
    </div>
  );
}

export interface Choice {
  readonly value: string;
  readonly label: string;
}

interface SelectProps extends SelectHTMLAttributes<HTMLSelectElement> {
  id: string;
  label: ReactNode;
  value: string;
  onValue: (value: string) => void;
  choices: readonly Choice[];
  "data-ui-id"?: string;
}

export function SelectField({ id, label, value, onValue, choices, ...rest }: SelectProps) {
  return (
    <div className="vq-field">
      <label className="vq-label" htmlFor={id}>
        {label}
      </label>
      <select {...rest} id={id} className="vq-select" value={value} onChange={(event) => onValue(event.target.value)}>
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    </div>
  );
}
