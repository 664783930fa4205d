// Steps a person takes, shared by the test files.
import type { Page } from "playwright-core";

export const origin = (launchUrl: string) => new URL(launchUrl).origin;

export async function register(
  page: Page,
  account: { fullName: string; email: string; password: string; confirmation?: string },
) {
  await page.getByRole("tab", { name: "Create Account" }).click();
  await page.getByLabel("Full Name").fill(account.fullName);
  await page.getByLabel("Email").fill(account.email);
  await page.getByLabel("Password", { exact: true }).fill(account.password);
  await page.getByLabel("Confirm Password").fill(account.confirmation ?? account.password);
  await page.getByRole("button", { name: "Create Account" }).click();
  return passRecoveryCode(page);
}

/**
 * After a sign-up (or a sign-in that issues a new code) the recovery code is shown once before
 * any screen: notes it and goes on. Null when the form refused instead.
 */
export async function passRecoveryCode(page: Page): Promise<string | null> {
  const saved = page.getByRole("button", { name: "I have saved my recovery code" });
  await saved.or(page.getByRole("alert")).first().waitFor();
  if (!(await saved.isVisible())) return null;
  const code = await page.getByLabel("Recovery code").textContent();
  await saved.click();
  return code;
}

export async function signIn(page: Page, email: string, password: string) {
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password").fill(password);
  await page.getByRole("button", { name: "Sign In" }).click();
}

export async function signOut(page: Page) {
  await page.getByRole("button", { name: "User menu" }).click();
  await page.getByRole("menuitem", { name: "Sign out" }).click();
  await page.waitForURL("**/login");
}

export async function createFarm(
  page: Page,
  name: string,
  type: "Crop Farm" | "Livestock Farm" | "Mixed Farm (crops and livestock)" = "Crop Farm",
) {
  await page.getByRole("button", { name: "Add Farm" }).click();
  const dialog = page.getByRole("dialog", { name: "Create New Farm" });
  await dialog.getByLabel("Farm Name *").fill(name);
  if (type !== "Crop Farm") {
    await dialog.getByLabel("Farm Type *").click();
    await page.getByRole("option", { name: type }).click();
  }
  await dialog.getByRole("button", { name: "Create Farm" }).click();
  return dialog;
}

/** Records every path the page's history passes through, to prove a screen was never shown. */
export async function trackPaths(page: Page) {
  await page.addInitScript(() => {
    const seen: string[] = [location.pathname];
    (window as unknown as { __paths: string[] }).__paths = seen;
    for (const name of ["pushState", "replaceState"] as const) {
      const original = history[name].bind(history);
      history[name] = (...args: Parameters<History["pushState"]>) => {
        original(...args);
        seen.push(location.pathname);
      };
    }
  });
}

export const pathsSeen = (page: Page) =>
  page.evaluate(() => (window as unknown as { __paths: string[] }).__paths);
