import type { HTMLAttributes } from "react";

export type ErrorAlertProps = HTMLAttributes<HTMLDivElement>;

/** A failure the user should see: announced at once and drawn in the error colours. */
export function ErrorAlert({ className, children, ...rest }: ErrorAlertProps) {
  const classes = ["vq-alert", "vq-alert--error", className].filter(Boolean).join(" ");
  return (
    <div {...rest} role="alert" className={classes}>
      {children}
    </div>
  );
}
