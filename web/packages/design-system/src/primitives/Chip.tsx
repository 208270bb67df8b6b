import { forwardRef, type ButtonHTMLAttributes } from "react";

export interface ChipProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  selected?: boolean;
  /** A number shown after the label; anything that is not a finite number shows nothing. */
  count?: number;
}

export const Chip = forwardRef<HTMLButtonElement, ChipProps>(function Chip(
  { selected = false, count, type = "button", className, children, ...rest },
  ref,
) {
  const classes = ["vq-chip", selected && "vq-chip--selected", className].filter(Boolean).join(" ");
  return (
    <button {...rest} ref={ref} type={type} className={classes} aria-pressed={selected}>
      <span>{children}</span>
      {typeof count === "number" && Number.isFinite(count) ? <span className="vq-chip-count">{count}</span> : null}
    </button>
  );
});
