// The sign-in screen: password sign-in, sign-in with an SMS code, and password reset by SMS code,
// with the failure of a restore, the legal links and the language selector. The screen holds what
// outlives a change of form (the account, the phone number, the resend countdown, the notice and
// the failure) and runs the requests; each form holds its own fields.
import { Button, Card, ErrorAlert, Icon } from "@quillbrook/design-system";
import { useCallback, useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from "react";
import { translate, type Locale, type MessageValues } from "../i18n";
import { LocaleSelect } from "../i18n/LocaleSelect";
import {
  MAX_ACCOUNT_LENGTH,
  MAX_NEW_PASSWORD_LENGTH,
  MAX_PASSWORD_LENGTH,
  MIN_NEW_PASSWORD_LENGTH,
  PHONE_LENGTH,
  authErrorText,
  passwordMismatchError,
  smsCodeInput,
} from "./auth-input";
import type { ErrorRecord } from "../errors";
import { LegalLinks } from "./LegalLinks";
import type { SmsSession } from "./sms-login-adapter";

export type AuthMode = "password" | "sms" | "reset";

export interface AuthScreenProps {
  session: SmsSession;
  appId: string;
  locale: string;
  onLocaleChange: (locale: Locale) => void;
  /** True while the session restores a stored sign-in. */
  busy?: boolean;
  error?: ErrorRecord | null;
  /** Present only when a failed restore can be tried again. */
  onRetryRestore?: () => void;
}

/** How long the service makes the user wait before it sends another code. */
export const RESEND_WAIT_MS = 180_000;
const COUNTDOWN_TICK_MS = 1_000;

function isCancelled(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { kind?: unknown }).kind === "cancelled";
}

function Field({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  return (
    <div className="vq-field">
      <label className="vq-label" htmlFor={id}>
        {label}
      </label>
      {children}
    </div>
  );
}

/** Runs one request of the screen; its outcome is dropped once the screen is gone. */
type RunRequest = (
  setRunning: (running: boolean) => void,
  work: (signal: AbortSignal) => Promise<void>,
  onSuccess: () => void,
  always?: () => void,
) => Promise<void>;

/** One piece of work at a time, checked synchronously so that a double press cannot overlap. */
function useAuthRequests(busy: boolean, setScreenError: (error: unknown) => void): RunRequest {
  const working = useRef(false);
  const mounted = useRef(true);
  const pending = useRef(new Set<AbortController>());
  useEffect(() => {
    mounted.current = true;
    const controllers = pending.current;
    return () => {
      mounted.current = false;
      for (const controller of controllers) controller.abort();
      controllers.clear();
    };
  }, []);

  return async (setRunning, work, onSuccess, always) => {
    if (busy || working.current) return;
    working.current = true;
    setRunning(true);
    const controller = new AbortController();
    pending.current.add(controller);
    const live = () => mounted.current && !controller.signal.aborted;
    try {
      await work(controller.signal);
      if (live()) onSuccess();
    } catch (failure) {
      if (live() && !isCancelled(failure)) setScreenError(failure);
    } finally {
      pending.current.delete(controller);
      working.current = false;
      if (mounted.current) {
        setRunning(false);
        always?.();
      }
    }
  };
}

/** The wait before another code may be asked for, counted down each second. */
function useResendCountdown() {
  const [resendDeadline, setResendDeadline] = useState<number | null>(null);
  const [secondsLeft, setSecondsLeft] = useState(0);
  useEffect(() => {
    if (resendDeadline === null) return undefined;
    const timer = setInterval(() => {
      const left = Math.max(0, Math.ceil((resendDeadline - Date.now()) / 1_000));
      setSecondsLeft(left);
      if (left === 0) setResendDeadline(null);
    }, COUNTDOWN_TICK_MS);
    return () => clearInterval(timer);
  }, [resendDeadline]);
  const start = useCallback(() => {
    setResendDeadline(Date.now() + RESEND_WAIT_MS);
    setSecondsLeft(RESEND_WAIT_MS / 1_000);
  }, []);
  return { secondsLeft, start };
}

/** What the screen hands each of its forms. */
interface FormProps {
  session: SmsSession;
  locale: string;
  ids: string;
  busy: boolean;
  disabled: boolean;
  submitting: boolean;
  setSubmitting: (running: boolean) => void;
  run: RunRequest;
  /** Clears the failure before a new request; `clearMessages` the notice too. */
  clearError: () => void;
  clearMessages: () => void;
  switchMode: (next: AuthMode) => void;
  /** Where the fields put what pressing submit does: the form is the screen's, the fields the mode's. */
  submitRef: { current: () => void };
}

export function AuthScreen({
  session,
  appId,
  locale,
  onLocaleChange,
  busy = false,
  error = null,
  onRetryRestore,
}: AuthScreenProps) {
  const t = (key: string, values?: MessageValues) => translate(locale, key, values);
  const ids = useId();

  const [mode, setMode] = useState<AuthMode>("password");
  const [account, setAccount] = useState("");
  const [phone, setPhone] = useState("");
  const [requestingCode, setRequestingCode] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [screenError, setScreenError] = useState<unknown>(null);
  const countdown = useResendCountdown();
  const run = useAuthRequests(busy, setScreenError);

  const disabled = busy || requestingCode || submitting;

  // A new mode starts with its own fields empty; the account and the phone number stay.
  const switchMode = (next: AuthMode) => {
    setMode(next);
    setScreenError(null);
    setNotice(null);
  };
  const clearError = () => setScreenError(null);
  const clearMessages = () => {
    setScreenError(null);
    setNotice(null);
  };

  const sessionError = error !== null && !isCancelled(error) ? error : null;
  const shownError = screenError ?? sessionError;

  const messages = (
    <>
      <p role="status">{notice !== null ? t(notice) : null}</p>
      {shownError !== null ? (
        <div className="vq-stack-sm">
          <ErrorAlert data-ui-id="core.auth.error">{authErrorText(shownError, locale)}</ErrorAlert>
          {screenError === null && onRetryRestore ? (
            <Button variant="secondary" size="sm" onClick={onRetryRestore} disabled={disabled} data-ui-id="core.auth.retryRestore">
              {t("common.retry")}
            </Button>
          ) : null}
        </div>
      ) : null}
    </>
  );

  // One form for every mode, so its status line is the same live region when the mode changes.
  const submitRef = useRef<() => void>(() => undefined);
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (disabled) return;
    submitRef.current();
  };

  const form: FormProps = { session, locale, ids, busy, disabled, submitting, setSubmitting, run, clearError, clearMessages, switchMode, submitRef };
  const resetDone = (number: string) => {
    switchMode("password");
    setAccount(number);
    setNotice("auth.resetSuccess");
  };

  return (
    <div className="vq-shell" data-role={appId}>
      <header className="vq-topbar">
        <div className="vq-topbar-title" />
        <div className="vq-topbar-actions">
          <LocaleSelect
            id={`${ids}locale`}
            locale={locale}
            onChange={onLocaleChange}
            data-ui-id="core.auth.languageSelect"
          />
        </div>
      </header>
      <main className="vq-main vq-main--auth">
        <div className="vq-stack-lg">
          <div className="vq-stack-sm">
            <div className="vq-row">
              <Icon name="school" size={32} />
              <h1 className="vq-page-heading" tabIndex={-1}>
                {`${t("auth.title")} · ${t(`common.role.${appId}`)}`}
              </h1>
            </div>
            <p className="vq-text-secondary">{t(`auth.subtitle.${appId}`)}</p>
          </div>
          <Card padded>
            <form className="vq-stack" noValidate onSubmit={submit} aria-busy={disabled ? true : undefined}>
              {mode !== "password" ? (
                <h2 className="vq-section-heading">{t(mode === "sms" ? "auth.smsLogin" : "auth.resetTitle")}</h2>
              ) : null}
              {messages}
              {mode === "password" ? (
                <PasswordFields {...form} account={account} setAccount={setAccount} />
              ) : (
                <CodeFields
                  key={mode}
                  {...form}
                  mode={mode}
                  phone={phone}
                  setPhone={setPhone}
                  requestingCode={requestingCode}
                  setRequestingCode={setRequestingCode}
                  countdown={countdown}
                  onResetDone={resetDone}
                />
              )}
              <LegalLinks locale={locale} />
              <p className="vq-text-muted">{t("auth.schoolAdminHint")}</p>
            </form>
          </Card>
        </div>
      </main>
    </div>
  );
}

function PasswordFields({ session, locale, ids, busy, disabled, submitting, setSubmitting, run, clearMessages, switchMode, submitRef, account, setAccount }: FormProps & {
  account: string;
  setAccount: (account: string) => void;
}) {
  const t = (key: string, values?: MessageValues) => translate(locale, key, values);
  const [password, setPassword] = useState("");
  const [passwordVisible, setPasswordVisible] = useState(false);

  submitRef.current = () => {
    clearMessages();
    // The session checks the length of the account as typed and trims it itself.
    void run(setSubmitting, () => session.login({ account, password }), () => undefined, () => setPassword(""));
  };

  return (
    <>
      <Field id={`${ids}account`} label={t("auth.accountLabel")}>
        <input
          id={`${ids}account`}
          className="vq-input"
          name="account"
          type="text"
          autoComplete="username"
          autoCapitalize="none"
          autoCorrect="off"
          spellCheck={false}
          maxLength={MAX_ACCOUNT_LENGTH}
          placeholder={t("auth.accountPlaceholder")}
          value={account}
          onChange={(event) => setAccount(event.target.value)}
          disabled={disabled}
          data-ui-id="core.auth.account"
        />
      </Field>
      <Field id={`${ids}password`} label={t("auth.passwordLabel")}>
        <div className="vq-input-row">
          <input
            id={`${ids}password`}
            className="vq-input"
            name="password"
            type={passwordVisible ? "text" : "password"}
            autoComplete="current-password"
            maxLength={MAX_PASSWORD_LENGTH}
            placeholder={t("auth.passwordPlaceholder")}
            value={password}
            onChange={(event) => setPassword(event.target.value)}
            disabled={disabled}
            data-ui-id="core.auth.password"
          />
          <Button
            variant="ghost"
            size="sm"
            aria-pressed={passwordVisible}
            aria-controls={`${ids}password`}
            onClick={() => setPasswordVisible((visible) => !visible)}
            disabled={disabled}
            data-ui-id="core.auth.passwordVisibility"
          >
            {t(passwordVisible ? "auth.hidePassword" : "auth.showPassword")}
          </Button>
        </div>
      </Field>
      <div className="vq-row-between">
        <Button variant="ghost" size="sm" onClick={() => switchMode("reset")} disabled={disabled} data-ui-id="core.auth.forgotPassword">
          {t("auth.forgotPassword")}
        </Button>
      </div>
      <Button type="submit" fullWidth loading={submitting} disabled={disabled} data-ui-id="core.auth.submit">
        {t(submitting || busy ? "auth.loggingIn" : "auth.loginButton")}
      </Button>
      <Button variant="ghost" size="sm" onClick={() => switchMode("sms")} disabled={disabled} data-ui-id="core.auth.smsLogin">
        {t("auth.smsLogin")}
      </Button>
    </>
  );
}

function CodeFields({ session, locale, ids, disabled, submitting, setSubmitting, run, clearError, clearMessages, switchMode, submitRef, mode, phone, setPhone, requestingCode, setRequestingCode, countdown, onResetDone }: FormProps & {
  mode: "sms" | "reset";
  phone: string;
  setPhone: (phone: string) => void;
  requestingCode: boolean;
  setRequestingCode: (running: boolean) => void;
  countdown: { secondsLeft: number; start: () => void };
  onResetDone: (phone: string) => void;
}) {
  const t = (key: string, values?: MessageValues) => translate(locale, key, values);
  const [code, setCode] = useState("");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const { secondsLeft } = countdown;

  const sendCode = () => {
    if (disabled || secondsLeft > 0) return;
    clearError();
    const number = phone.trim();
    void run(
      setRequestingCode,
      (signal) => (mode === "reset" ? session.forgotPassword(number, signal) : session.sendSmsCode(number, signal)),
      countdown.start,
    );
  };

  submitRef.current = () => {
    clearMessages();
    const number = phone.trim();
    const emptyPasswords = () => {
      setPassword("");
      setConfirmation("");
    };
    if (mode === "sms") {
      void run(setSubmitting, () => session.loginSms({ phone: number, code }), () => undefined, emptyPasswords);
    } else {
      void run(
        setSubmitting,
        async (signal) => {
          if (password !== confirmation) throw passwordMismatchError();
          await session.resetPassword({ phone: number, code, newPassword: password }, signal);
        },
        () => onResetDone(number),
        emptyPasswords,
      );
    }
  };

  const sendCodeLabel = requestingCode
    ? t("auth.smsSending")
    : secondsLeft > 0
      ? t("auth.smsResendIn", { seconds: secondsLeft })
      : t("auth.smsSendCode");

  return (
    <>
      <Field id={`${ids}phone`} label={t("auth.smsPhoneLabel")}>
        <input
          id={`${ids}phone`}
          className="vq-input"
          name="phone"
          type="tel"
          autoComplete="tel-national"
          pattern="1[3-9][0-9]{9}"
          minLength={PHONE_LENGTH}
          maxLength={PHONE_LENGTH}
          value={phone}
          onChange={(event) => setPhone(event.target.value)}
          disabled={disabled}
          data-ui-id="core.auth.phone"
        />
      </Field>
      <Field id={`${ids}code`} label={t("auth.smsCodeLabel")}>
        <div className="vq-input-row">
          <input
            id={`${ids}code`}
            className="vq-input"
            name="code"
            type="text"
            inputMode="numeric"
            autoComplete="one-time-code"
            // No maxLength: the engine would cut a pasted "246 810" before the digits are kept.
            value={code}
            onChange={(event) => setCode(smsCodeInput(event.target.value))}
            disabled={disabled}
            data-ui-id="core.auth.smsCode"
          />
          <Button
            variant="secondary"
            size="sm"
            onClick={sendCode}
            disabled={disabled || secondsLeft > 0}
            aria-busy={requestingCode ? true : undefined}
            data-ui-id="core.auth.sendCode"
          >
            {sendCodeLabel}
          </Button>
        </div>
      </Field>
      {mode === "reset" ? (
        <>
          <Field id={`${ids}new`} label={t("auth.newPassword")}>
            <input
              id={`${ids}new`}
              className="vq-input"
              name="newPassword"
              type="password"
              autoComplete="new-password"
              minLength={MIN_NEW_PASSWORD_LENGTH}
              maxLength={MAX_NEW_PASSWORD_LENGTH}
              value={password}
              onChange={(event) => setPassword(event.target.value)}
              disabled={disabled}
              data-ui-id="core.auth.newPassword"
            />
          </Field>
          <Field id={`${ids}confirm`} label={t("auth.confirmPassword")}>
            <input
              id={`${ids}confirm`}
              className="vq-input"
              name="confirmPassword"
              type="password"
              autoComplete="new-password"
              minLength={MIN_NEW_PASSWORD_LENGTH}
              maxLength={MAX_NEW_PASSWORD_LENGTH}
              value={confirmation}
              onChange={(event) => setConfirmation(event.target.value)}
              disabled={disabled}
              data-ui-id="core.auth.confirmPassword"
            />
          </Field>
        </>
      ) : null}
      <Button type="submit" fullWidth loading={submitting} disabled={disabled} data-ui-id="core.auth.modeSubmit">
        {t(mode === "sms" ? "auth.loginButton" : "auth.resetSubmit")}
      </Button>
      <Button variant="ghost" size="sm" onClick={() => switchMode("password")} disabled={disabled} data-ui-id="core.auth.backToLogin">
        {t("auth.backToLogin")}
      </Button>
    </>
  );
}
