// Style sheets in cascade order: tokens, then element defaults, then layout and components,
// and last the edition theme, which re-points the generic tokens at the school palette.
import "./tokens.css";
import "./reset.css";
import "./base.css";
import "./layout.css";
import "./components.css";
import "./themes/school.css";

export { Badge, type BadgeProps, type BadgeVariant } from "./primitives/Badge";
export { BidiText, type BidiTextProps, type BidiTextVariant } from "./primitives/BidiText";
export { Button, type ButtonProps, type ButtonSize, type ButtonVariant } from "./primitives/Button";
export { Card, type CardProps, type CardVariant } from "./primitives/Card";
export { Chip, type ChipProps } from "./primitives/Chip";
export { ErrorAlert, type ErrorAlertProps } from "./primitives/ErrorAlert";
export { EmptyState, type EmptyStateProps } from "./primitives/EmptyState";
export { HairlineItem, HairlineList, type HairlineItemProps, type HairlineListProps } from "./primitives/HairlineList";
export { Icon, iconNames, type IconName, type IconProps } from "./primitives/Icon";
export { Modal, defaultCloseAriaLabel, type DialogProps, type ModalProps } from "./primitives/Modal";
export { Sheet, type SheetProps } from "./primitives/Sheet";
export { useDialogAccessibility } from "./primitives/useDialogAccessibility";
