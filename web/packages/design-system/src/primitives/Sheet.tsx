import { DialogFrame, type DialogProps } from "./Modal";

export type SheetProps = DialogProps;

/** A bottom sheet; its style rule lifts it by the page's keyboard inset (--vq-vv-offset). */
export function Sheet(props: SheetProps) {
  return (
    <DialogFrame
      {...props}
      dialogClassName="vq-sheet"
      backdropClassName="vq-overlay-backdrop vq-sheet-backdrop"
    />
  );
}
