// The sign-in screen: password sign-in, sign-in with an SMS code, and password reset by SMS code,
// with the failure of a restore, the legal links and the language selector.
import { Button, Card, ErrorAlert, Icon } from "@quillbrook/design-system";
import { useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from "react";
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
  const [password, setPassword] = useState("");
  const [passwordVisible, setPasswordVisible] = useState(false);
  const [confirmation, setConfirmation] = useState("");
  const [phone, setPhone] = useState("");
  const [code, setCode] = useState("");
  const [resendDeadline, setResendDeadline] = useState<number | null>(null);
  const [secondsLeft, setSecondsLeft] = useState(0);
  const [requestingCode, setRequestingCode] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [screenError, setScreenError] = useState<unknown>(null);

  // One piece of work at a time, checked synchronously so that a double press cannot overlap.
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

  useEffect(() => {
    if (resendDeadline === null) return undefined;
    const timer = setInterval(() => {
      const left = Math.max(0, Math.ceil((resendDeadline - Date.now()) / 1_000));
      setSecondsLeft(left);
      if (left === 0) setResendDeadline(null);
    }, COUNTDOWN_TICK_MS);
    return () => clearInterval(timer);
  }, [resendDeadline]);

  const disabled = busy || requestingCode || submitting;

  const switchMode = (next: AuthMode) => {
    setMode(next);
    setScreenError(null);
    setNotice(null);
    setPassword("");
    setConfirmation("");
    setCode("");
    setPasswordVisible(false);
  };

  /** Runs one request of the screen; its outcome is dropped once the screen is gone. */
  const run = async (
    setRunning: (running: boolean) => void,
    work: (signal: AbortSignal) => Promise<void>,
    onSuccess: () => void,
    always?: () => void,
  ) => {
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

  const sendCode = () => {
    if (disabled || secondsLeft > 0) return;
    setScreenError(null);
    const number = phone.trim();
    void run(
      setRequestingCode,
      (signal) => (mode === "reset" ? session.forgotPassword(number, signal) : session.sendSmsCode(number, signal)),
      () => {
        setResendDeadline(Date.now() + RESEND_WAIT_MS);
        setSecondsLeft(RESEND_WAIT_MS / 1_000);
      },
    );
  };

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (disabled) return;
    setScreenError(null);
    setNotice(null);
    const number = phone.trim();
    const emptyPasswords = () => {
      setPassword("");
      setConfirmation("");
    };
    if (mode === "password") {
      // The session checks the length of the account as typed and trims it itself.
      void run(setSubmitting, () => session.login({ account, password }), () => undefined, emptyPasswords);
    } else if (mode === "sms") {
      void run(setSubmitting, () => session.loginSms({ phone: number, code }), () => undefined, emptyPasswords);
    } else {
      void run(
        setSubmitting,
        async (signal) => {
          if (password !== confirmation) throw passwordMismatchError();
          await session.resetPassword({ phone: number, code, newPassword: password }, signal);
        },
        () => {
          switchMode("password");
          setAccount(number);
          setNotice("auth.resetSuccess");
        },
        emptyPasswords,
      );
    }
  };

  const sessionError = error !== null && !isCancelled(error) ? error : null;
  const shownError = screenError ?? sessionError;

  const sendCodeLabel = requestingCode
    ? t("auth.smsSending")
    : secondsLeft > 0
      ? t("auth.smsResendIn", { seconds: secondsLeft })
      : t("auth.smsSendCode");

  const passwordFields =
    mode === "password" ? (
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
    ) : null;

  const codeFields =
    mode !== "password" ? (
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
    ) : null;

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
              {passwordFields}
              {codeFields}
              <LegalLinks locale={locale} />
              <p className="vq-text-muted">{t("auth.schoolAdminHint")}</p>
            </form>
          </Card>
        </div>
      </main>
    </div>
  );
}
