import { forwardRef, type HTMLAttributes } from "react";

export type CardVariant = "flat" | "tint";

export interface CardProps extends HTMLAttributes<HTMLDivElement> {
  /** Without a variant the card is the plain surface card. */
  variant?: CardVariant;
  padded?: boolean;
}

export const Card = forwardRef<HTMLDivElement, CardProps>(function Card(
  { variant, padded = true, className, children, ...rest },
  ref,
) {
  const classes = ["vq-card", variant && `vq-card--${variant}`, padded && "vq-card--padded", className]
    .filter(Boolean)
    .join(" ");
  return (
    <div {...rest} ref={ref} className={classes}>
      {children}
    </div>
  );
});
