// The text a screen shows for something that was thrown.

/** An Error's message or a thrown string; "" for anything else. */
export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : typeof error === "string" ? error : "";
}

/** An Error's message, or the general text where it has none. */
export function failureText(error: unknown): string {
  return error instanceof Error && error.message ? error.message : "An unexpected error occurred";
}
