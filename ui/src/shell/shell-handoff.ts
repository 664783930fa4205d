/** What was typed into the page's static sign-in form before the interface took over. */
export interface ShellInput {
  email: string;
  password: string;
  focused: "email" | "password" | null;
}

const SHELL_ID = "sign-in-shell";

function shell(): HTMLElement | null {
  return typeof document === "undefined" ? null : document.getElementById(SHELL_ID);
}

/** Removes the static form; the first screen the interface draws calls it before it paints. */
export function dismissSignInShell(): void {
  shell()?.remove();
}

/** Reads the static form's fields and removes it; null once it is gone. */
export function adoptSignInShell(): ShellInput | null {
  const element = shell();
  if (!element) return null;
  const field = (type: "email" | "password") =>
    element.querySelector<HTMLInputElement>(`input[type="${type}"]`);
  const email = field("email");
  const password = field("password");
  const active = document.activeElement;
  const input: ShellInput = {
    email: email?.value ?? "",
    password: password?.value ?? "",
    focused: active === email ? "email" : active === password ? "password" : null,
  };
  element.remove();
  return input;
}
