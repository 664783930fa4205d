// Pictures of the sign-in screen and the layout in both themes at two window sizes, for a
// person to look at: `npm run screenshots -- <folder>` (default: a new temporary folder).
import { mkdirSync } from "node:fs";
import path from "node:path";
import { startSession, tempDir } from "../support/app.ts";
import { createFarm, register } from "../support/flows.ts";

const outDir = process.argv[2] ?? tempDir("shots");
mkdirSync(outDir, { recursive: true });
const sizes = [
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
];

const session = await startSession("shots");
try {
  const { page } = session;
  const shoot = async (name: string) => {
    for (const theme of ["Light", "Dark"]) {
      await page.getByRole("button", { name: "Toggle theme" }).first().click();
      await page.getByRole("menuitem", { name: theme }).click();
      for (const size of sizes) {
        await page.setViewportSize(size);
        await page.waitForTimeout(250);
        await page.screenshot({
          path: path.join(outDir, `${name}-${theme.toLowerCase()}-${size.width}.png`),
        });
      }
    }
  };

  await page.goto(session.app.url);
  await page.getByText("Sign in to your local account").waitFor();
  await shoot("sign-in");
  await page.getByRole("tab", { name: "Create Account" }).click();
  await page.getByRole("button", { name: "Create Account" }).click();
  await shoot("register");

  await register(page, {
    fullName: "Ama Mensah",
    email: "ama@example.com",
    password: "plover-secret-1",
  });
  await page.waitForURL("**/dashboard");
  await shoot("layout-empty");

  await createFarm(page, "North Field");
  await page.getByText("Farm created successfully!").waitFor();
  await shoot("layout-farm");

  await page.setViewportSize(sizes[1]);
  await page.getByRole("button", { name: "Add Farm" }).click();
  await page.getByRole("dialog").waitFor();
  for (const size of sizes) {
    await page.setViewportSize(size);
    await page.waitForTimeout(250);
    await page.screenshot({ path: path.join(outDir, `create-farm-dialog-${size.width}.png`) });
  }
  await page.keyboard.press("Escape");

  await page.setViewportSize({ width: 700, height: 600 });
  await page.getByRole("button", { name: "Toggle sidebar" }).click();
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(outDir, "layout-narrow-sidebar.png") });
  console.log(outDir);
} finally {
  await session.close();
}
