import type { HTMLAttributes, LiHTMLAttributes, MouseEventHandler, ReactNode } from "react";

export type HairlineListProps = HTMLAttributes<HTMLUListElement>;

export function HairlineList({ className, children, ...rest }: HairlineListProps) {
  const classes = ["vq-hairline-list", className].filter(Boolean).join(" ");
  return (
    <ul {...rest} className={classes}>
      {children}
    </ul>
  );
}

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

export function HairlineItem({
  title,
  subtitle,
  leading,
  trailing,
  active = false,
  onClick,
  className,
  "data-ui-id": uiId,
  ...rest
}: HairlineItemProps) {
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
    <li {...rest} className={classes}>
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
}
