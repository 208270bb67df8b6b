import { forwardRef, type HTMLAttributes, type LiHTMLAttributes, type MouseEventHandler, type ReactNode } from "react";

export type HairlineListProps = HTMLAttributes<HTMLUListElement>;

export const HairlineList = forwardRef<HTMLUListElement, HairlineListProps>(function HairlineList(
  { className, children, ...rest },
  ref,
) {
  const classes = ["vq-hairline-list", className].filter(Boolean).join(" ");
  return (
    <ul {...rest} ref={ref} className={classes}>
      {children}
    </ul>
  );
});

export interface HairlineItemProps extends Omit<LiHTMLAttributes<HTMLLIElement>, "title" | "onClick"> {
  title: ReactNode;
  subtitle?: ReactNode;
  leading?: ReactNode;
  trailing?: ReactNode;
  active?: boolean;
  /** Makes the whole row one button. Rows with their own controls in `trailing` leave it out. */
  onClick?: MouseEventHandler<HTMLButtonElement>;
  "data-ui-id"?: string;
}

function isShown(part: ReactNode): boolean {
  return part != null && part !== false && part !== "";
}

/** The list item takes the ref, so that a list drawing only its rows in view can measure it. */
export const HairlineItem = forwardRef<HTMLLIElement, HairlineItemProps>(function HairlineItem(
  { title, subtitle, leading, trailing, active = false, onClick, className, "data-ui-id": uiId, ...rest },
  ref,
) {
  const classes = ["vq-hairline-item", active && "vq-hairline-item--active", className].filter(Boolean).join(" ");
  // Spans only: the content may sit inside a button, which takes phrasing content alone.
  const content = (
    <>
      {isShown(leading) ? <span className="vq-hairline-leading">{leading}</span> : null}
      <span className="vq-hairline-body">
        <span className="vq-hairline-title">{title}</span>
        {isShown(subtitle) ? <span className="vq-hairline-subtitle">{subtitle}</span> : null}
      </span>
      {isShown(trailing) ? <span className="vq-hairline-trailing">{trailing}</span> : null}
    </>
  );
  return (
    <li {...rest} ref={ref} className={classes}>
      {onClick ? (
        <button
          type="button"
          className="vq-hairline-item-btn"
          data-ui-id={uiId}
          aria-current={active ? "true" : undefined}
          onClick={onClick}
        >
          {content}
        </button>
      ) : (
        <div className="vq-hairline-item-row" data-ui-id={uiId}>
          {content}
        </div>
      )}
    </li>
  );
});
