import type { ReactNode } from "react";
import { createPortal } from "react-dom";

// While the page prints, everything else in <body> is hidden and this copy is laid out alone,
// black on white from the top-left corner; on screen it is never shown.
const PRINT_CSS = `
[data-print-only] { display: none; }
@media print {
  html, body { height: auto !important; overflow: visible !important; background: #fff !important; }
  body > :not([data-print-only]) { display: none !important; }
  [data-print-only] {
    display: block !important; position: static; width: 100%; margin: 0; padding: 0;
    font-size: 12px; line-height: 1.45; color: #000; background: #fff;
  }
  [data-print-only] * {
    color: #000 !important; background: transparent !important; border-color: #bbb !important;
    font-size: 12px !important; box-shadow: none !important;
  }
}`;

/** Renders `children` only when the page is printed (or saved as PDF). */
export function PrintOnly({ children }: { children: ReactNode }) {
  return createPortal(
    <div data-print-only="">
      <style>{PRINT_CSS}</style>
      {children}
    </div>,
    document.body,
  );
}
