// Hands a file the interface produced to the person: a download in a browser; in the desktop
// window the host writes it into the user's downloads folder and says where.
import { invoke, isDesktop } from "./ipc";

/** Where the file went: the saved path in the desktop window, null for a browser download. */
export async function saveTextFile(
  fileName: string,
  contents: string,
  type = "text/csv;charset=utf-8",
): Promise<string | null> {
  if (isDesktop()) {
    return invoke<string>("save_export_file", { fileName, contents });
  }
  const url = URL.createObjectURL(new Blob([contents], { type }));
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    link.style.display = "none";
    document.body.append(link);
    link.click();
    link.remove();
  } finally {
    // Give the browser a moment to start the download before the address goes away.
    setTimeout(() => URL.revokeObjectURL(url), 10_000);
  }
  return null;
}

/** Shows a saved file in its folder (desktop window only). */
export const revealFile = (path: string) =>
  invoke<null>("plugin:opener|reveal_item_in_dir", { path });
