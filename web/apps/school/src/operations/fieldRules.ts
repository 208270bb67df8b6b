// The checks every operations form makes before anything is sent: free text is trimmed and held
// to its field's length, and a form that fails says why (or nothing, when the Part only ignores it).

/** A form's body, or the text to show instead of sending ("" when nothing is said). */
export type Checked<T> = { readonly ok: true; readonly value: T } | { readonly ok: false; readonly error: string };

export const accept = <T>(value: T): Checked<T> => ({ ok: true, value });
export const refuse = (error = ""): Checked<never> => ({ ok: false, error });

export function tooLongText(label: string, max: number): string {
  return `${label}不能超过 ${max} 个字符`;
}

/** The trimmed text, or a refusal when it is still longer than `max` characters. */
export function trimmedWithin(raw: string, max: number, label: string): Checked<string> {
  const value = raw.trim();
  return [...value].length > max ? refuse(tooLongText(label, max)) : accept(value);
}

/**
 * Checks several fields at once: each entry is [raw text, maximum length, label]. The first field
 * that is too long decides the refusal; otherwise the trimmed texts, in order.
 */
export function trimmedFields(fields: readonly (readonly [string, number, string])[]): Checked<string[]> {
  const values: string[] = [];
  for (const [raw, max, label] of fields) {
    const checked = trimmedWithin(raw, max, label);
    if (!checked.ok) return checked;
    values.push(checked.value);
  }
  return accept(values);
}
