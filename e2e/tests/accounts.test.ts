import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { pathsSeen, register, signIn, signOut, trackPaths } from "../support/flows.ts";

const account = {
  fullName: "Ama Kofi Mensah",
  email: "ama@example.com",
  password: "plover-secret-1",
};

describe("accounts and session", () => {
  let session: Session;
  before(async () => {
    session = await startSession("accounts");
  });
  after(async () => {
    await session?.close();
  });

  const alert = (text: string) => session.page.getByRole("alert").filter({ hasText: text });

  it("sends a fresh start from / to the sign-in screen", async () => {
    const { page } = session;
    await page.goto(session.app.url);
    await page.waitForURL("**/login");
    await page.getByText("Sign in to your local account").waitFor();
    assert.equal(await page.title(), "Ploverly Farm Management");
    assert.equal(new URL(page.url()).hash, "", "the launch token is removed from the address");
  });

  it("checks a new account's passwords in order, then signs it in", async () => {
    const { page } = session;
    await register(page, { ...account, password: "abcdefg", confirmation: "abcdefX" });
    await alert("Passwords do not match").waitFor();

    await register(page, { ...account, password: "abcdefg" });
    await alert("Password must be at least 8 characters long").waitFor();

    await register(page, { ...account, password: "Password1" });
    await alert("This password is too common. Please choose another.").waitFor();

    await register(page, account);
    await page.waitForURL("**/dashboard");
    await page.getByRole("heading", { name: "Dashboard" }).waitFor();
    await page.getByRole("button", { name: "User menu" }).getByText("AK").waitFor();
  });

  it("refuses a second account with the same email", async () => {
    const { page } = session;
    await signOut(page);
    await register(page, account);
    await alert("An account with this email already exists").waitFor();
    assert.match(page.url(), /\/login$/);
  });

  it("refuses a wrong password, then signs in with the e-mail in any case", async () => {
    const { page } = session;
    await page.getByRole("tab", { name: "Sign In" }).click();
    await signIn(page, account.email, "plover-secret-2");
    await alert("Invalid email or password").waitFor();
    assert.match(page.url(), /\/login$/);

    await signIn(page, account.email.toUpperCase(), account.password);
    await page.waitForURL("**/dashboard");
  });

  it("restores the signed-in person and the theme after a restart", async () => {
    await session.page.getByRole("button", { name: "Toggle theme" }).click();
    await session.page.getByRole("menuitem", { name: "Dark" }).click();
    await session.page.waitForFunction(() => document.documentElement.classList.contains("dark"));

    await session.restart();
    const { page } = session;
    await trackPaths(page);
    await page.goto(session.app.url);
    await page.waitForURL("**/dashboard");
    await page.getByRole("heading", { name: "Dashboard" }).waitFor();
    assert.ok(!(await pathsSeen(page)).includes("/login"), "the sign-in screen was never shown");
    assert.equal(await page.evaluate(() => localStorage.getItem("acrewise-ui-theme")), "dark");
    assert.ok(await page.evaluate(() => document.documentElement.classList.contains("dark")));

    await page.getByRole("button", { name: "User menu" }).click();
    await page.getByRole("menu").getByText(account.email).waitFor();
    await page.keyboard.press("Escape");
  });

  it("starts on the sign-in screen after signing out and restarting", async () => {
    await signOut(session.page);
    await session.restart();
    const { page } = session;
    await page.goto(session.app.url);
    await page.waitForURL("**/login");
    await page.getByText("Sign in to your local account").waitFor();
  });
});
