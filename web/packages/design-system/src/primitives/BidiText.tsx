import type { HTMLAttributes } from "react";

export type BidiTextVariant = "id" | "ts" | "score" | "math";

export interface BidiTextProps extends HTMLAttributes<HTMLSpanElement> {
  variant?: BidiTextVariant;
}

/** Identifiers, times, scores and formulas: isolated and left to right inside any text. */
export function BidiText({ variant = "id", className, children, ...rest }: BidiTextProps) {
  const classes = [`vq-${variant}`, className].filter(Boolean).join(" ");
  return (
    <span {...rest} className={classes} dir="ltr">
      {children}
    </span>
  );
}
