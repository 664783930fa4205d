// Saving the page as a PDF from a screen: the file's place in a toast with "Open folder", and a
// failure logged and toasted, worded by the screen.
import { toast } from "sonner";
import { failureText } from "@/lib/errors";
import { revealInFolder, savePageAsPdf } from "@/lib/print";

export interface SavePdfTexts {
  /** The success toast's title. */
  saved: string;
  /** The console's context for a failure, ending in a colon. */
  logContext: string;
  /** The failure toast's title. */
  failed: string;
}

/** Desktop only (see `canSavePdfDirectly`); a cancelled folder pick says nothing. */
export async function savePdfAndTell(
  baseName: string,
  chooseFolder: boolean,
  texts: SavePdfTexts,
): Promise<void> {
  try {
    const saved = await savePageAsPdf(baseName, chooseFolder);
    if (!saved) return;
    toast.success(texts.saved, {
      description: saved.path,
      action: {
        label: "Open folder",
        onClick: () => {
          revealInFolder(saved.path).catch((error: unknown) =>
            console.error("Error opening folder:", error),
          );
        },
      },
    });
  } catch (error) {
    console.error(texts.logContext, error);
    toast.error(texts.failed, { description: failureText(error) });
  }
}
