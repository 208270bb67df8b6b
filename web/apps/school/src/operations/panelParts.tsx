// Pieces every operations panel draws the same way: its notice and action error and labelled
// form fields. What a panel shows before its first data is `LoadGate`'s.
import { localeLanguageTag } from "@quillbrook/core";
import type { InputHTMLAttributes, ReactNode, SelectHTMLAttributes, TextareaHTMLAttributes } from "react";

/**
 * A text in the interface's language among the operations screens' fixed Chinese texts, marked
 * as such so that a speech engine reads each in its own voice.
 */
export function InterfaceText({ locale, children }: { locale: string; children: ReactNode }) {
  return <span lang={localeLanguageTag(locale)}>{children}</span>;
}

interface MessagesProps {
  notice: string;
  error: string;
  uiPrefix: string;
  /** The language of the error's text, when it is not that of the fixed texts around it. */
  errorLang?: string | undefined;
}

/**
 * The panel's notice and action error, in a region fixed to the window's lower edge: seen at any
 * scroll position, and nothing in the panel moves when it fills. Both regions are there before
 * their text changes, so that a screen reader hears the change. While `held` (a dialog or sheet
 * of the panel is open and shows the messages itself) they stay empty and unnamed.
 */
export function PanelMessages({ notice, error, uiPrefix, errorLang, held = false }: MessagesProps & { held?: boolean }) {
  return (
    <div className="vq-notice-dock">
      <MessageRegions notice={held ? "" : notice} error={held ? "" : error} uiPrefix={held ? null : uiPrefix} errorLang={errorLang} />
    </div>
  );
}

/** The same messages inside the dialog or sheet whose action they are about. */
export function DialogMessages({ notice, error, uiPrefix, errorLang }: MessagesProps) {
  return (
    <div className="vq-dialog-messages">
      <MessageRegions notice={notice} error={error} uiPrefix={uiPrefix} errorLang={errorLang} />
    </div>
  );
}

function MessageRegions({
  notice,
  error,
  uiPrefix,
  errorLang,
}: {
  notice: string;
  error: string;
  uiPrefix: string | null;
  errorLang: string | undefined;
}) {
  return (
    <>
      <p role="status" className="vq-notice" data-ui-id={uiPrefix !== null ? `${uiPrefix}.notice` : undefined}>
        {notice}
      </p>
      <div role="alert" className="vq-notice-alert">
        {error !== "" ? (
          <div
            className="vq-alert vq-alert--error"
            lang={errorLang}
            data-ui-id={uiPrefix !== null ? `${uiPrefix}.error` : undefined}
          >
            {error}
          </div>
        ) : null}
      </div>
    </>
  );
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
