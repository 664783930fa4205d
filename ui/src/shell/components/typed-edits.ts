// Whether the person typed anything in a part of the page since it opened: each field's value is
// noted the first time it takes the focus, so a field typed into and put back counts as unchanged.
import { useCallback, useEffect, useMemo, useRef } from "react";

export interface TypedEdits {
  /** True when a field still holds something other than what it held when first focused. */
  changed: () => boolean;
  /** Takes the fields as they are now as the starting point (after a save that keeps the form). */
  reset: () => void;
}

type Field = HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement;

const isField = (target: EventTarget | null): target is Field =>
  target instanceof HTMLInputElement ||
  target instanceof HTMLTextAreaElement ||
  target instanceof HTMLSelectElement;

function valueOf(field: Field): string {
  if (field instanceof HTMLInputElement && (field.type === "checkbox" || field.type === "radio")) {
    return String(field.checked);
  }
  return field.value;
}

export function useTypedEdits(root: HTMLElement | null): TypedEdits {
  const first = useRef(new Map<Field, string>());

  useEffect(() => {
    if (!root) return;
    const noted = first.current;
    const noteField = (target: EventTarget | null) => {
      if (isField(target) && target.type !== "file" && !noted.has(target)) {
        noted.set(target, valueOf(target));
      }
    };
    const note = (event: Event) => noteField(event.target);
    // The dialog may have focused its first field before this listener was in place.
    const focused = root.ownerDocument.activeElement;
    if (focused && root.contains(focused)) noteField(focused);
    root.addEventListener("focusin", note);
    // Before the first keystroke lands, for a field focused in a way not seen above.
    root.addEventListener("beforeinput", note, true);
    return () => {
      root.removeEventListener("focusin", note);
      root.removeEventListener("beforeinput", note, true);
    };
  }, [root]);

  const changed = useCallback(() => {
    for (const [field, value] of first.current) {
      if (field.isConnected && valueOf(field) !== value) return true;
    }
    return false;
  }, []);

  const reset = useCallback(() => {
    const noted = first.current;
    for (const field of [...noted.keys()]) {
      if (field.isConnected) noted.set(field, valueOf(field));
      else noted.delete(field);
    }
  }, []);

  return useMemo(() => ({ changed, reset }), [changed, reset]);
}
