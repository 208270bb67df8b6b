import type { HTMLAttributes } from "react";

export type BadgeVariant = "warning" | "error" | "in_progress";

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  variant?: BadgeVariant;
}

export function Badge({ variant, className, children, ...rest }: BadgeProps) {
  const classes = ["vq-badge", variant && `vq-badge--${variant}`, className].filter(Boolean).join(" ");
  return (
    <span {...rest} className={classes}>
      {children}
    </span>
  );
}
