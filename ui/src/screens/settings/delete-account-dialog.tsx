import { Trash2 } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { Spinner } from "@/shell/components/spinner";

// Account deletion is not offered yet: the attempt waits this long and then reports so.
export const DELETION_ATTEMPT_MS = 2000;
const UNAVAILABLE =
  "Account deletion is currently unavailable. Please contact support for assistance.";

const wait = (ms: number) => new Promise<void>((resolve) => window.setTimeout(resolve, ms));

export function DeleteAccountDialog({
  isOpen,
  onDismiss,
  signedIn,
}: {
  isOpen: boolean;
  onDismiss: () => void;
  signedIn: boolean;
}) {
  const [password, setPassword] = useState("");
  const [deleting, setDeleting] = useState(false);

  const close = () => {
    setPassword("");
    onDismiss();
  };

  const confirm = async () => {
    if (!signedIn || password === "") {
      toast.error("Please enter your password to confirm account deletion");
      return;
    }
    setDeleting(true);
    try {
      await wait(DELETION_ATTEMPT_MS);
      throw new Error(UNAVAILABLE);
    } catch (error) {
      console.error("Error deleting account:", error);
      toast.error("Failed to delete account", {
        description: error instanceof Error ? error.message : UNAVAILABLE,
      });
    } finally {
      setDeleting(false);
      close();
    }
  };

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && !deleting && close()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle className="text-red-600 dark:text-red-400">Delete Account</DialogTitle>
          <DialogDescription>
            This action will permanently delete your account and all associated data. This cannot be
            undone. Please enter your password to confirm.
          </DialogDescription>
        </DialogHeader>
        <FormField label="Password">
          <Input
            type="password"
            autoComplete="current-password"
            placeholder="Enter your password"
            value={password}
            disabled={deleting}
            onChange={(event) => setPassword(event.target.value)}
          />
        </FormField>
        <div className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-800 dark:border-red-900/60 dark:bg-red-950/40 dark:text-red-300">
          <p className="font-medium">Warning:</p>
          <ul className="mt-1 flex flex-col gap-0.5">
            <li>• All your farm data will be permanently deleted</li>
            <li>• Your account cannot be recovered</li>
          </ul>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={close} disabled={deleting}>
            Cancel
          </Button>
          <Button variant="destructive" onClick={confirm} disabled={password === "" || deleting}>
            {deleting ? <Spinner /> : <Trash2 aria-hidden="true" />}
            {deleting ? "Deleting..." : "Delete Account"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
