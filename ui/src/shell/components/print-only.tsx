import type { ReactNode } from "react";
import { createPortal } from "react-dom";

// While the page prints, everything else in <body> is hidden and this copy is laid out alone,
// black on white inside 12 mm margins on every side of every sheet (A4 or Letter), so a printer
// that cannot print to the paper's edge cuts nothing; on screen it is never shown.
const PRINT_CSS = `
[data-print-only] { display: none; }
@page { margin: 12mm; }
@media print {
  html, body { height: auto !important; overflow: visible !important; background: #fff !important; }
  body > :not([data-print-only]) { display: none !important; }
  [data-print-only] {
    display: block !important; position: static; width: 100%; margin: 0; padding: 0;
    box-sizing: border-box; overflow-wrap: anywhere;
    font-size: 12px; line-height: 1.45; color: #000; background: #fff;
  }
  [data-print-only] .overflow-x-auto { overflow: visible !important; }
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
