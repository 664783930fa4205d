import { renderToStaticMarkup } from "react-dom/server";
import { MemoryRouter } from "react-router";
import { SignInScreen } from "@/screens/accounts/sign-in-screen";

/**
 * The sign-in screen as plain HTML, written into index.html when the interface is built, so the
 * form is drawn and takes typing before any script has run; the screen itself takes over what
 * was typed (`adoptSignInShell`). Its buttons wait for the script: without it they do nothing.
 */
export function renderSignInShell(): string {
  const markup = renderToStaticMarkup(
    <MemoryRouter initialEntries={["/login"]}>
      <SignInScreen />
    </MemoryRouter>,
  );
  // Disabled, not dead: a click waits for the screen that can act on it.
  return markup.replace(/<button(?![^>]*\sdisabled(?:[=\s/>]))/g, '<button disabled=""');
}
