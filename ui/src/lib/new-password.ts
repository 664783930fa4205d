// The length floor every new password meets, checked here as the data service checks it (with its
// words), so a form can say so before sending. The service also refuses the most common
// passwords; that refusal arrives as the call's error text.

export const MIN_PASSWORD_CHARACTERS = 8;
export const TOO_SHORT = "Password must be at least 8 characters long";

/** The refusal for a new password the service would refuse for its length, or null. */
export function newPasswordError(password: string): string | null {
  // Characters, not UTF-16 units, as the service counts them.
  return [...password].length < MIN_PASSWORD_CHARACTERS ? TOO_SHORT : null;
}
