import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

interface AnimalRow {
  id: string;
  name: string | null;
  tag_number: string | null;
  breeding_status: string | null;
  breeding_due_date: string | null;
  breeding_sire: string | null;
  production_type: string | null;
  production_daily_average: number;
  production_weekly_total: number;
  vaccinations: string | null;
  weight: number;
}

/** A calendar day `days` from today, UTC, as the forms write it. */
const day = (days: number) => new Date(Date.now() + days * 86_400_000).toISOString().slice(0, 10);

describe("livestock register", () => {
  let session: Session;
  let call: HostCall;
  const farmIds: Record<string, string> = {};

  const page = () => session.page;
  const main = () => session.page.getByRole("main");
  const grid = () => main().getByRole("list", { name: "Animals" });
  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const card = (name: string) => grid().getByRole("group", { name, exact: true });
  const stat = async (label: string) =>
    Number(
      (await main().getByRole("group", { name: label, exact: true }).innerText()).replace(
        /\D+/g,
        "",
      ),
    );
  const animals = (farm: string) =>
    selectRows<AnimalRow>(call, "SELECT * FROM livestocks WHERE farm_id = $1", [farmIds[farm]]);
  const addAnimal = (farm: string, animal: Record<string, unknown>) =>
    call<AnimalRow>("plugin:data|createLivestock", { farmId: farmIds[farm], animal });
  const selectFarm = async (name: string) => {
    await page().getByRole("combobox", { name: "Current farm" }).click();
    await page().getByRole("option").filter({ hasText: name }).click();
  };
  const cardTitles = () =>
    grid()
      .getByRole("group")
      .evaluateAll((cards) => cards.map((c) => c.getAttribute("aria-label")));

  before(async () => {
    session = await startSession("livestock", { pageSql: true });
    call = hostCall(session.app.url);
    await page().goto(session.app.url);
    await register(page(), {
      fullName: "Esi Owusu",
      email: "esi@example.com",
      password: "plover-secret-1",
    });
    await page().waitForURL("**/dashboard");
  });
  after(async () => {
    await session?.close();
  });

  it("asks for a farm, then refuses a crop farm", async () => {
    await go("/livestock");
    await main().getByText("No Farm Selected").waitFor();
    await main()
      .getByText("Please select a farm from the sidebar to view and manage livestock.")
      .waitFor();

    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    for (const [name, farmType] of [
      ["North Field", "crop"],
      ["Big Flock", "livestock"],
      ["Hill Pasture", "livestock"],
    ]) {
      farmIds[name] = (
        await call<{ id: string }>("plugin:data|createFarm", { userId: user.id, name, farmType })
      ).id;
    }
    await page().evaluate(
      (id) => localStorage.setItem("selected_farm_id", id),
      farmIds["North Field"],
    );
    await page().reload();
    await main().getByText("Not a Livestock Farm").waitFor();
    await main()
      .getByText(
        "North Field is a crop farm. Livestock management is only available for livestock and mixed farms.",
      )
      .waitFor();
    const nav = page().getByRole("complementary");
    await nav.getByRole("link", { name: "Crops", exact: true }).waitFor();
    assert.equal(await nav.getByRole("link", { name: "Livestock", exact: true }).count(), 0);

    await selectFarm("Hill Pasture");
    await nav.getByRole("link", { name: "Livestock", exact: true }).click();
    await main().getByText("Manage livestock for Hill Pasture").waitFor();
    assert.equal(await nav.getByRole("link", { name: "Crops", exact: true }).count(), 0);
    await main().getByText("No livestock yet").waitFor();
  });

  it("refuses an animal without name or tag, and a blank tag field cannot be sent", async () => {
    await main().getByRole("button", { name: "Add First Animal" }).click();
    const dialog = page().getByRole("dialog", { name: "Add Animal" });
    await dialog.getByText("Add a new animal record to the farm.").waitFor();
    await dialog.getByRole("button", { name: "Add Animal" }).click();
    assert.equal(
      await dialog
        .getByLabel("Tag Number *")
        .evaluate((input: HTMLInputElement) => input.validity.valueMissing),
      true,
    );
    await dialog.getByLabel("Tag Number *", { exact: true }).fill("   ");
    await dialog.getByRole("button", { name: "Add Animal" }).click();
    await toast("Name or Tag Number is required").waitFor();
    assert.ok(await dialog.isVisible(), "the dialog stays open");
    assert.equal((await animals("Hill Pasture")).length, 0);
    await dialog.getByRole("button", { name: "Cancel" }).click();
  });

  it("adds a pregnant milking cow and shows each section of its card", async () => {
    const due = day(30);
    await main().getByRole("button", { name: "Add Animal" }).click();
    const dialog = page().getByRole("dialog", { name: "Add Animal" });
    assert.equal(
      await dialog.getByLabel("Breeding Due Date", { exact: true }).count(),
      0,
      "only while pregnant",
    );
    assert.equal(await dialog.getByLabel("Daily Production Average", { exact: true }).count(), 0);
    await dialog.getByLabel("Tag Number *", { exact: true }).fill("GH-001");
    await dialog.getByLabel("Animal Name", { exact: true }).fill(" Bessie ");
    await dialog.getByLabel("Breed", { exact: true }).fill("Holstein");
    await dialog.getByLabel("Weight", { exact: true }).fill("450");
    await chooseOption(page(), "Breeding Status *", "Pregnant");
    await dialog.getByLabel("Breeding Due Date", { exact: true }).fill(due);
    await dialog.getByLabel("Sire", { exact: true }).fill("Duke");
    await chooseOption(page(), "Production Type", "Milk (liters)");
    await dialog.getByLabel("Daily Production Average", { exact: true }).fill("12");
    await dialog.getByLabel("Weekly Production Total", { exact: true }).fill("84.5");
    await dialog.getByLabel("Location", { exact: true }).fill("Pen 3");
    await dialog
      .getByLabel("Vaccinations Administered (comma-separated)")
      .fill("Rabies, Brucellosis");
    await dialog.getByRole("button", { name: "Add Animal" }).click();
    await toast("Animal record added successfully").waitFor();
    await dialog.waitFor({ state: "hidden" });

    const cow = card("Bessie");
    await cow.getByText("Holstein Cattle").waitFor();
    for (const text of ["Cattle", "healthy", "pregnant", "GH-001", "female", "450 kg", "Pen 3"]) {
      await cow.getByText(text, { exact: true }).waitFor();
    }
    const pregnancy = cow.getByRole("region", { name: "Pregnancy" });
    await pregnancy.getByText("30 days", { exact: true }).waitFor();
    await pregnancy.getByText("Duke", { exact: true }).waitFor();
    const production = cow.getByRole("region", { name: "Production" });
    await production.getByText("12 Milk", { exact: true }).waitFor();
    await production.getByText("84.5 Milk", { exact: true }).waitFor();
    assert.deepEqual(
      await cow.getByRole("region", { name: "Vaccinations" }).getByRole("listitem").allInnerTexts(),
      ["Rabies", "Brucellosis"],
    );
    assert.deepEqual(
      [await stat("Total Animals"), await stat("Healthy"), await stat("Pregnant")],
      [1, 1, 1],
    );

    const [row] = await animals("Hill Pasture");
    assert.deepEqual(
      [row.name, row.breeding_due_date, row.breeding_sire, row.production_type, row.weight],
      ["Bessie", due, "Duke", "Milk", 450],
    );
  });

  it("edits the cow to breeding and keeps its due date and sire", async () => {
    await openMenu(page(), "Bessie", "Edit Animal");
    const dialog = page().getByRole("dialog", { name: "Edit Animal" });
    assert.equal(await dialog.getByLabel("Sire", { exact: true }).inputValue(), "Duke");
    await chooseOption(page(), "Breeding Status *", "Breeding");
    assert.equal(await dialog.getByLabel("Sire", { exact: true }).count(), 0);
    await dialog.getByRole("button", { name: "Save Changes" }).click();
    await toast("Animal record updated successfully").waitFor();
    await card("Bessie").getByText("breeding", { exact: true }).waitFor();
    assert.equal(await card("Bessie").getByRole("region", { name: "Pregnancy" }).count(), 0);
    assert.equal(await stat("Pregnant"), 0);

    const [row] = await animals("Hill Pasture");
    assert.equal(row.breeding_status, "breeding");
    assert.equal(row.breeding_due_date, day(30));
    assert.equal(row.breeding_sire, "Duke");
  });

  it("counts check-ups due within a week, overdue ones too", async () => {
    await addAnimal("Hill Pasture", { type: "Goat", name: "Week", next_checkup_date: day(7) });
    await addAnimal("Hill Pasture", { type: "Goat", name: "Later", next_checkup_date: day(8) });
    await page().reload();
    await card("Week").getByText("Due in 7 days").waitFor();
    await card("Later").getByText("Next Checkup").waitFor();
    assert.equal(
      await card("Later")
        .getByText(/Due in|Overdue/)
        .count(),
      0,
    );
    assert.equal(await stat("Need Checkup"), 1);

    await addAnimal("Hill Pasture", {
      type: "Goat",
      name: "Late",
      last_checkup_date: day(-90),
      next_checkup_date: day(-2),
    });
    await page().reload();
    await card("Late").getByText("Overdue").waitFor();
    assert.equal(await stat("Need Checkup"), 2);
  });

  it("filters by type and health and searches by tag", async () => {
    await addAnimal("Hill Pasture", { type: "Pig", tag_number: "PX-77", health_status: "sick" });
    await addAnimal("Hill Pasture", { type: "Chicken", name: "Hen", health_status: "sick" });
    await page().reload();
    await card("Animal #PX-77").waitFor();
    const all = ["Hen", "Animal #PX-77", "Late", "Later", "Week", "Bessie"];
    assert.deepEqual(await cardTitles(), all, "newest first");
    // A narrow window stacks the cards in one column; back at full width they pair up again.
    await page().setViewportSize({ width: 800, height: 600 });
    await page().waitForTimeout(200);
    await page().setViewportSize({ width: 1280, height: 800 });
    await page().waitForTimeout(200);
    const overlaps = await grid().evaluate((list) => {
      const boxes = [...list.querySelectorAll("[role=group]")].map((c) =>
        c.getBoundingClientRect(),
      );
      return boxes.some((a, i) =>
        boxes.some(
          (b, j) =>
            i < j && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom,
        ),
      );
    });
    assert.equal(overlaps, false, "cards of different heights never overlap");

    await main().getByRole("combobox", { name: "Filter by type" }).click();
    await page().getByRole("option", { name: "Goat", exact: true }).click();
    await card("Bessie").waitFor({ state: "detached" });
    assert.deepEqual(await cardTitles(), ["Late", "Later", "Week"]);

    await main().getByRole("combobox", { name: "Filter by type" }).click();
    await page().getByRole("option", { name: "All Types" }).click();
    await main().getByRole("combobox", { name: "Filter by status" }).click();
    await page().getByRole("option", { name: "Sick", exact: true }).click();
    await card("Bessie").waitFor({ state: "detached" });
    assert.deepEqual(await cardTitles(), ["Hen", "Animal #PX-77"]);
    assert.equal(await stat("Total Animals"), 6, "statistics count every animal");

    await main().getByRole("combobox", { name: "Filter by status" }).click();
    await page().getByRole("option", { name: "All Status" }).click();
    const search = main().getByRole("searchbox", { name: "Search livestock" });
    await search.fill("px-7");
    await card("Hen").waitFor({ state: "detached" });
    assert.deepEqual(await cardTitles(), ["Animal #PX-77"]);
    await search.fill("nothing like it");
    await main().getByText("No animals found").waitFor();
    await main().getByText("Try adjusting your search or filters to find animals.").waitFor();
    await search.fill("");
    await card("Bessie").waitFor();
  });

  it("keeps an animal listed after its name and tag are emptied", async () => {
    await openMenu(page(), "Animal #PX-77", "Edit Animal");
    const dialog = page().getByRole("dialog", { name: "Edit Animal" });
    await dialog.getByLabel("Tag Number *", { exact: true }).fill("  ");
    await dialog.getByRole("button", { name: "Save Changes" }).click();
    await toast("Animal record updated successfully").waitFor();
    await card("Animal #").waitFor();
    assert.equal((await cardTitles()).length, 6);
    const rows = await animals("Hill Pasture");
    assert.ok(rows.some((row) => row.name === null && row.tag_number === null));
  });

  it("removes an animal only after the question is answered yes", async () => {
    await openMenu(page(), "Hen", "Remove Animal");
    const question = page().getByRole("alertdialog");
    await question.getByText('Delete the animal "Hen"?').waitFor();
    await question.getByRole("button", { name: "Cancel" }).click();
    await question.waitFor({ state: "hidden" });
    assert.equal((await animals("Hill Pasture")).length, 6);

    await openMenu(page(), "Hen", "Remove Animal");
    await page().getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await toast("Animal record deleted successfully").waitFor();
    await card("Hen").waitFor({ state: "detached" });
    const rows = await animals("Hill Pasture");
    assert.equal(rows.length, 5);
    assert.ok(!rows.some((row) => row.name === "Hen"));
  });

  it("reads thousands of animals a page at a time, with cards over the whole herd", async () => {
    const count = 3000;
    // Every third a sheep, every fifth sick, every seventh pregnant, every tenth due a check-up.
    await executeSql(
      call,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
       INSERT INTO livestocks (id, farm_id, type, tag_number, health_status, breeding_status,
                               next_checkup_date, acquisition_date, created_at, updated_at)
       SELECT 'bulk-' || i, $1, CASE i % 3 WHEN 0 THEN 'Sheep' ELSE 'Goat' END,
              printf('FL-%04d', i), CASE i % 5 WHEN 0 THEN 'sick' ELSE 'healthy' END,
              CASE i % 7 WHEN 0 THEN 'pregnant' ELSE 'not breeding' END,
              CASE i % 10 WHEN 0 THEN $2 ELSE $3 END, '2024-01-01',
              printf('2024-01-01T00:00:%02d.%03dZ', i / 1000, i % 1000), '2024-01-01T00:00:00.000Z'
       FROM n`,
      [farmIds["Big Flock"], day(3), day(30)],
    );
    await selectFarm("Big Flock");
    await main().getByText("Manage livestock for Big Flock").waitFor();
    await card("Animal #FL-3000").waitFor();
    const setSize = () => grid().getByRole("listitem").first().getAttribute("aria-setsize");
    assert.equal(await setSize(), "100", "one page is read first");
    const mounted = await grid().getByRole("listitem").count();
    assert.ok(mounted < 40, `about a screenful of cards is mounted, not ${mounted}`);
    assert.deepEqual(
      [
        await stat("Total Animals"),
        await stat("Healthy"),
        await stat("Pregnant"),
        await stat("Need Checkup"),
      ],
      [count, count - count / 5, Math.floor(count / 7), count / 10],
    );

    // Scrolling on reads the next pages; the cards mounted stay about a screenful.
    await page().waitForFunction(() => {
      const scroller = document.querySelector("main")!;
      scroller.scrollTo(0, scroller.scrollHeight);
      return document.querySelector('[aria-label="Animal #FL-0001"]') !== null;
    });
    assert.equal(await setSize(), String(count));
    assert.ok((await grid().getByRole("listitem").count()) < 40);
    await main().evaluate((element) => element.scrollTo(0, 0));

    const search = main().getByRole("searchbox", { name: "Search livestock" });
    await search.fill("fl-12");
    await card("Animal #FL-1299").waitFor();
    await card("Animal #FL-3000").waitFor({ state: "detached" });
    assert.equal(await setSize(), "100");
    await main().getByRole("combobox", { name: "Filter by type" }).click();
    await page().getByRole("option", { name: "Goat", exact: true }).click();
    await card("Animal #FL-1299").waitFor({ state: "detached" });
    assert.equal(await setSize(), "66", "FL-1200 to FL-1299 but every third");
    assert.equal(await stat("Total Animals"), count, "the cards still count the whole herd");

    // A change made on the screen is read back into the list it came from.
    await openMenu(page(), "Animal #FL-1298", "Remove Animal");
    await page().getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await card("Animal #FL-1298").waitFor({ state: "detached" });
    // The card leaves before the list's count is read back; wait for the count, not a moment.
    await grid().locator('[role="listitem"][aria-setsize="65"]').first().waitFor();
    assert.equal(await setSize(), "65");
    assert.equal(await stat("Total Animals"), count - 1);
  });
});

async function chooseOption(page: Page, label: string, option: string) {
  await page.getByRole("dialog").getByLabel(label, { exact: true }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

async function openMenu(page: Page, animal: string, item: string) {
  await page.getByRole("button", { name: `Actions for ${animal}`, exact: true }).click();
  await page.getByRole("menuitem", { name: item }).click();
}
