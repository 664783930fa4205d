import { Eye, EyeOff, KeyRound } from "lucide-react";
import { useState, type FormEvent } from "react";
import { toast } from "sonner";
import { db } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import { FormError, FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { Spinner } from "@/shell/components/spinner";
import { PASSWORD_REQUIREMENTS, passwordChangeError } from "./password-rules";

const EMPTY = { current: "", next: "", confirmation: "" };

const NEW_PASSWORD_FIELDS = [
  { field: "next", label: "New Password", placeholder: "Enter new password" },
  { field: "confirmation", label: "Confirm New Password", placeholder: "Confirm new password" },
] as const;

/** The Security tab's password change for the signed-in user; `onChanged` runs after a change. */
export function SecurityPanel({
  userId,
  onChanged,
}: {
  userId: string | null;
  onChanged?: () => void;
}) {
  const [fields, setFields] = useState(EMPTY);
  const [showCurrent, setShowCurrent] = useState(false);
  const [error, setError] = useState("");
  const [changing, setChanging] = useState(false);

  const update = (field: keyof typeof EMPTY) => (value: string) => {
    setFields((previous) => ({ ...previous, [field]: value }));
    setError("");
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const refusal = userId ? passwordChangeError(fields) : "No user found";
    if (refusal || !userId) {
      setError(refusal ?? "No user found");
      return;
    }
    setChanging(true);
    try {
      await db.changeUserPassword(userId, fields.current, fields.next);
      setFields(EMPTY);
      setShowCurrent(false);
      setError("");
      toast.success("Password changed successfully!", {
        description: "Use your new password the next time you sign in.",
      });
      onChanged?.();
    } catch (failure) {
      console.error("Error changing password:", failure);
      setError(failureText(failure));
    } finally {
      setChanging(false);
    }
  };

  return (
    <form onSubmit={submit} className="flex flex-col gap-4" noValidate>
      <FormField label="Current Password">
        {(control) => (
          <div className="relative">
            <Input
              {...control}
              type={showCurrent ? "text" : "password"}
              autoComplete="current-password"
              placeholder="Enter current password"
              className="pr-10"
              value={fields.current}
              disabled={changing}
              onChange={(event) => update("current")(event.target.value)}
            />
            <Button
              variant="ghost"
              size="icon"
              className="absolute top-0 right-0 h-9 w-9 hover:bg-transparent"
              aria-label={showCurrent ? "Hide password" : "Show password"}
              aria-pressed={showCurrent}
              onClick={() => setShowCurrent((shown) => !shown)}
            >
              {showCurrent ? <EyeOff /> : <Eye />}
            </Button>
          </div>
        )}
      </FormField>
      {NEW_PASSWORD_FIELDS.map(({ field, label, placeholder }) => (
        <FormField key={field} label={label}>
          <Input
            type="password"
            autoComplete="new-password"
            placeholder={placeholder}
            value={fields[field]}
            disabled={changing}
            onChange={(event) => update(field)(event.target.value)}
          />
        </FormField>
      ))}

      <div className="rounded-lg bg-muted p-4">
        <h4 className="mb-2 text-sm font-medium">Password Requirements</h4>
        <ul className="flex flex-col gap-1 text-sm text-muted-foreground">
          {PASSWORD_REQUIREMENTS.map((requirement) => (
            <li key={requirement}>• {requirement}</li>
          ))}
        </ul>
      </div>

      <FormError>{error}</FormError>

      <div>
        <Button type="submit" disabled={changing}>
          {changing ? <Spinner /> : <KeyRound aria-hidden="true" />}
          {changing ? "Changing..." : "Change Password"}
        </Button>
      </div>
    </form>
  );
}
