// Printing the current page. In the desktop window the host writes a PDF through the web view's
// own print path (the same print styles as paper); in a browser its print dialog saves PDFs.
import { invoke, isDesktop } from "./ipc";

export interface SavedPdf {
  /** Where the file was written. */
  path: string;
}

export function canSavePdfDirectly(): boolean {
  return isDesktop();
}

export function printPage(): void {
  window.print();
}

/**
 * Desktop only: writes the page as "<baseName>.pdf" into the user's documents folder, or into a
 * folder the user picks when `chooseFolder` is set. Resolves null when the user cancels the pick.
 */
export function savePageAsPdf(baseName: string, chooseFolder = false): Promise<SavedPdf | null> {
  return invoke<SavedPdf | null>("plugin:print|save_pdf", { baseName, chooseFolder });
}

/** Opens the folder that holds `path` in the desktop's file manager. */
export function revealInFolder(path: string): Promise<null> {
  return invoke<null>("plugin:opener|reveal_item_in_dir", { path });
}
