import type { HTMLAttributes, ReactNode } from "react";
import { Icon, type IconName } from "./Icon";

export interface EmptyStateProps extends Omit<HTMLAttributes<HTMLDivElement>, "title"> {
  title: ReactNode;
  description?: ReactNode;
  /** A glyph name drawn at 28 px, or a ready element. */
  icon?: IconName | ReactNode;
  action?: ReactNode;
}

function isIconName(value: unknown): value is IconName {
  return typeof value === "string";
}

export function EmptyState({ title, description, icon = "inbox", action, className, ...rest }: EmptyStateProps) {
  const classes = ["vq-empty", className].filter(Boolean).join(" ");
  return (
    <div {...rest} className={classes}>
      <span className="vq-empty-icon">{isIconName(icon) ? <Icon name={icon} size={28} /> : icon}</span>
      <p className="vq-empty-title">{title}</p>
      {description != null && description !== false ? <p className="vq-empty-desc">{description}</p> : null}
      {action != null && action !== false ? <div className="vq-empty-action">{action}</div> : null}
    </div>
  );
}
