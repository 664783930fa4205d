// Rules of the Security tab's password change, checked in the order the requirements are listed.

export const PASSWORD_REQUIREMENTS = [
  "At least 8 characters long",
  "Contains uppercase and lowercase letters",
  "Contains at least one number",
  "Contains at least one special character",
] as const;

export interface PasswordChange {
  current: string;
  next: string;
  confirmation: string;
}

// Special characters are the printable ASCII punctuation marks, as the data service counts them.
const PUNCTUATION = /[!-/:-@[-`{-~]/;

// The first refusal as a message for the form, or null when the change may be sent.
export function passwordChangeError({
  current,
  next,
  confirmation,
}: PasswordChange): string | null {
  if (current === "") return "Please enter your current password";
  if (next === "") return "Please enter a new password";
  if ([...next].length < 8) return "Password must be at least 8 characters long";
  if (!/[a-z]/.test(next) || !/[A-Z]/.test(next)) {
    return "Password must contain uppercase and lowercase letters";
  }
  if (!/[0-9]/.test(next)) return "Password must contain at least one number";
  if (!PUNCTUATION.test(next)) return "Password must contain at least one special character";
  if (next !== confirmation) return "New passwords do not match";
  return null;
}
