import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Locator, Page } from "playwright-core";
import { startSession, type Session } from "../support/app.ts";
import { origin, register, signIn, signOut } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";
import { signInThroughChannel } from "../support/accounts.ts";

const owner = { fullName: "Ama Mensah", email: "ama@example.com", password: "plover-secret-1" };
const manager = { fullName: "Yaw Darko", email: "yaw@example.com", password: "plover-secret-2" };

interface FarmRow {
  id: string;
  name: string;
  location: string | null;
  description: string | null;
  updated_at: string;
}

describe("farm screens", () => {
  let session: Session;
  let call: HostCall;
  const farmIds: Record<string, string> = {};

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const farmCard = (name: string) => main().getByRole("group", { name, exact: true });
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const figure = (title: string) =>
    main().getByRole("group", { name: title, exact: true }).locator('[data-slot="figure-value"]');
  const chartTitles = () =>
    main()
      .getByRole("region")
      .evaluateAll((regions) => regions.map((r) => r.getAttribute("aria-label")));
  const money = (amount: number, currency: string) =>
    session.page.evaluate(
      ([value, code]) =>
        new Intl.NumberFormat("en-US", { style: "currency", currency: code }).format(value),
      [amount, currency] as const,
    );
  const farmRow = async (id: string) =>
    (await selectRows<FarmRow>(call, "SELECT * FROM farms WHERE id = $1", [id]))[0];

  before(async () => {
    session = await startSession("farm-screens", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    const farms: [string, string, string | null, string | null, string][] = [
      ["North Field", "crop", "Kumasi", "Maize and cassava on the upper slope", "crop"],
      ["South Field", "crop", null, null, "crop"],
      ["Hill Pasture", "livestock", "Tamale", null, "livestock"],
    ];
    for (const [name, , location, description, farmType] of farms) {
      const farm = await call<{ id: string }>("plugin:data|createFarm", {
        userId: user.id,
        name,
        location,
        description,
        farmType,
      });
      farmIds[name] = farm.id;
    }
  });
  after(async () => {
    await session?.close();
  });

  it("selects a farm by a click on its card, not by its eye button", async () => {
    const { page } = session;
    await go("/farms");
    await page.getByRole("heading", { name: "Farms", exact: true }).waitFor();
    assert.deepEqual(
      await main()
        .getByRole("group")
        .evaluateAll((cards) => cards.map((c) => c.getAttribute("aria-label"))),
      ["Hill Pasture", "South Field", "North Field"],
      "newest farm first",
    );
    await farmCard("North Field").getByText("Maize and cassava").click();
    await farmCard("North Field").getByText("Selected", { exact: true }).waitFor();
    await page.getByText("North Field - Details").waitFor();
    assert.equal(
      await page.evaluate(() => localStorage.getItem("selected_farm_id")),
      farmIds["North Field"],
    );

    await farmCard("South Field")
      .getByRole("button", { name: "View details of South Field" })
      .click();
    await page.waitForURL(`**/farms/${farmIds["South Field"]}`);
    assert.equal(
      await page.evaluate(() => localStorage.getItem("selected_farm_id")),
      farmIds["North Field"],
    );
  });

  it("edits a farm only when every field passes its rule, in the dialog's own words", async () => {
    const { page } = session;
    await go("/farms");
    const before = await farmRow(farmIds["North Field"]);
    await farmCard("North Field").getByRole("button", { name: "Edit North Field" }).click();
    const dialog = page.getByRole("dialog", { name: "Edit Farm Details" });
    // A farm's type can change (a crop farm that takes animals becomes mixed).
    await dialog.getByLabel("Farm Type").waitFor();
    const name = dialog.getByLabel("Farm Name");
    const location = dialog.getByLabel("Location");
    const description = dialog.getByLabel("Description");
    const fillAll = async (values: { name?: string; location?: string; description?: string }) => {
      await name.fill(values.name ?? "North Field");
      await location.fill(values.location ?? "Kumasi");
      await description.fill(values.description ?? "");
    };

    const cases: [Record<string, string>, Locator, string][] = [
      [{ name: "   " }, name, "Farm name is required"],
      [{ name: "south FIELD" }, name, "A farm with this name already exists"],
      [{ name: "n".repeat(101) }, name, "Farm name must be less than 100 characters"],
      [{ location: "l".repeat(201) }, location, "Location must be less than 200 characters"],
      [
        { description: "d".repeat(501) },
        description,
        "Description must be less than 500 characters",
      ],
    ];
    for (const [values, field, message] of cases) {
      await fillAll(values);
      await dialog.getByRole("button", { name: "Update Farm" }).click();
      await dialog.getByText(message, { exact: true }).waitFor();
      assert.equal(await field.getAttribute("aria-invalid"), "true", message);
    }
    await dialog.getByText("501/500 characters", { exact: true }).waitFor();
    await description.fill("d");
    assert.equal(await dialog.getByText("Description must be less than 500 characters").count(), 0);
    await dialog.getByText("1/500 characters", { exact: true }).waitFor();
    assert.equal(
      (await farmRow(farmIds["North Field"])).updated_at,
      before.updated_at,
      "nothing saved",
    );

    await fillAll({ name: "  North Meadow  ", location: "   ", description: " Upper slope " });
    await dialog.getByRole("button", { name: "Update Farm" }).click();
    await toast("Farm updated successfully!").waitFor();
    await dialog.waitFor({ state: "hidden" });
    await farmCard("North Meadow").waitFor();
    const saved = await farmRow(farmIds["North Field"]);
    assert.deepEqual(
      [saved.name, saved.location, saved.description],
      ["North Meadow", null, "Upper slope"],
    );
  });

  it("shows an empty farm's empty states and no sample figures", async () => {
    const { page } = session;
    await go(`/farms/${farmIds["North Field"]}`);
    await page.getByRole("heading", { name: "North Meadow" }).waitFor();
    await figure("Total Revenue").waitFor();
    assert.deepEqual(await chartTitles(), [
      "Monthly Financial Overview",
      "Crop Distribution",
      "Task Completion Rate",
      "Inventory Levels",
    ]);
    assert.equal(await figure("Total Revenue").textContent(), await money(0, "GHS"));
    for (const title of ["Active Tasks", "Inventory Items", "Workers"]) {
      assert.equal(await figure(title).textContent(), "0", title);
    }
    const emptyStates: [string, string][] = [
      ["Monthly Financial Overview", "No sales or expenses in the last 6 months"],
      ["Crop Distribution", "No active crop cycles with a planted area"],
      ["Task Completion Rate", "No tasks due in the last 6 weeks"],
      ["Inventory Levels", "No stock levels to compare"],
    ];
    for (const [chart, text] of emptyStates) {
      const region = main().getByRole("region", { name: chart });
      await region.getByText(text).waitFor();
      assert.equal(await region.locator(".recharts-wrapper").count(), 0, chart);
      assert.equal(await region.getByRole("button", { name: /^Expand/ }).count(), 0, chart);
    }
    await main().getByText("No activity recorded yet.", { exact: false }).waitFor();
    const text = (await main().textContent()) ?? "";
    for (const sample of ["305,000", "40%", "from last period", "hours ago", "Week 1"]) {
      assert.ok(!text.includes(sample), `no sample figure "${sample}"`);
    }
  });

  it("shows exactly a farm's one sale, one expense and one crop cycle", async () => {
    const { page } = session;
    const id = farmIds["South Field"];
    const today = await page.evaluate(() => {
      const now = new Date();
      const pad = (n: number) => String(n).padStart(2, "0");
      return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
    });
    const stamp = new Date().toISOString();
    const rows: [string, unknown[]][] = [
      [
        "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) " +
          "VALUES ('maize', $1, 'Maize', $2, $2)",
        [id, stamp],
      ],
      [
        "INSERT INTO crop_cycles (id, farm_id, crop_type_id, status, area_planted, area_unit, " +
          "created_at, updated_at) VALUES ('cycle', $1, 'maize', 'growing', 2.5, 'acres', $2, $2)",
        [id, stamp],
      ],
      [
        "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, " +
          "quality_grade, packaging_type, sale_date, customer_name, payment_terms, final_amount, " +
          "created_at, updated_at) VALUES ('sale', 'cycle', $1, 10, 'kg', 123.45, 1234.5, 'A', " +
          "'bag', $2, 'Ama', 'cash', 1234.5, $3, $3)",
        [id, today, stamp],
      ],
      [
        "INSERT INTO expenses (id, farm_id, description, category, amount, date, created_at, " +
          "updated_at) VALUES ('expense', $1, 'Diesel', 'Fuel', 200, $2, $3, $3)",
        [id, today, stamp],
      ],
    ];
    for (const [query, values] of rows) await executeSql(call, query, values);

    await go(`/farms/${id}`);
    await page.getByRole("heading", { name: "South Field" }).waitFor();
    await figure("Total Revenue").waitFor();
    assert.equal(await figure("Total Revenue").textContent(), await money(1234.5, "GHS"));
    for (const title of ["Active Tasks", "Inventory Items", "Workers"]) {
      assert.equal(await figure(title).textContent(), "0", title);
    }
    assert.equal(
      await main()
        .getByText(/from last month|this month/)
        .count(),
      0,
      "no trend without a previous period",
    );
    const finances = main().getByRole("region", { name: "Monthly Financial Overview" });
    await finances.locator(".recharts-wrapper > svg").waitFor();
    const crops = main().getByRole("region", { name: "Crop Distribution" });
    await crops.getByText("Maize 100%").waitFor();
    await crops.getByText("Current allocation of farm land by crop type, in hectares").waitFor();
    const activity = main()
      .getByRole("list", { name: "Recent activity" })
      .locator("li > span.flex-1");
    assert.deepEqual(await activity.allTextContents(), [
      "Crop cycle started: Maize",
      "Expense recorded: Diesel",
      "Sale to Ama",
    ]);
    await finances.getByRole("button", { name: "Expand Monthly Financial Overview" }).click();
    const expanded = page.getByRole("dialog", { name: "Monthly Financial Overview" });
    const bigChart = await expanded.locator(".recharts-wrapper > svg").boundingBox();
    assert.ok(bigChart && bigChart.height >= 500);
    await page.keyboard.press("Escape");
    await expanded.waitFor({ state: "hidden" });
  });

  it("shows a livestock farm's animals and milk, and a card for a farm that is not listed", async () => {
    const { page } = session;
    const selected = await page.evaluate(() => localStorage.getItem("selected_farm_id"));
    const id = farmIds["Hill Pasture"];
    for (const [tag, health, production, daily] of [
      ["C-1", "healthy", "Milk", 12.5],
      ["C-2", "sick", "Milk", 8],
      ["G-1", "healthy", "None", 0],
    ] as const) {
      await call("plugin:data|createLivestock", {
        farmId: id,
        animal: {
          type: tag.startsWith("C") ? "Cattle" : "Goat",
          tag_number: tag,
          acquisition_date: "2026-01-01",
          health_status: health,
          production_type: production,
          production_daily_average: daily,
        },
      });
    }
    await go(`/farms/${id}`);
    await page.getByRole("heading", { name: "Hill Pasture" }).waitFor();
    const milk = page.getByRole("region", { name: "Milk Production" });
    await milk.locator(".recharts-wrapper > svg").waitFor();
    assert.deepEqual(await chartTitles(), [
      "Monthly Financial Overview",
      "Livestock Distribution",
      "Animal Health Status",
      "Inventory Levels",
      "Milk Production",
    ]);
    await main()
      .getByRole("region", { name: "Livestock Distribution" })
      .getByText("Cattle 67%")
      .waitFor();
    await main()
      .getByRole("region", { name: "Animal Health Status" })
      .locator(".recharts-wrapper > svg")
      .waitFor();
    const cardChart = await milk.locator(".recharts-wrapper > svg").boundingBox();
    assert.ok(cardChart && cardChart.height >= 300, "charts in cards are at least 300 pixels high");
    await milk.getByText("Daily milk production: 20.5 liters a day in all").waitFor();

    await milk.getByRole("button", { name: "Expand Milk Production" }).click();
    const expanded = page.getByRole("dialog", { name: "Milk Production" });
    await expanded.getByText("Daily milk production: 20.5 liters a day in all").waitFor();
    const bigChart = await expanded.locator(".recharts-wrapper > svg").boundingBox();
    assert.ok(bigChart && bigChart.height >= 500 && bigChart.width > cardChart.width);
    await page.keyboard.press("Escape");
    await expanded.waitFor({ state: "hidden" });

    assert.equal(await page.evaluate(() => localStorage.getItem("selected_farm_id")), selected);

    await go("/farms/4d9a8e11-0000-4000-8000-000000000000");
    await page.getByText("Farm not found").waitFor();
    await page.getByRole("link", { name: "Back to Farms" }).click();
    await page.waitForURL("**/farms");
  });

  it("saves farm settings with their fallbacks and reads a custom currency back", async () => {
    const { page } = session;
    const id = farmIds["North Field"];
    const settingsRow = async () =>
      (await selectRows(call, "SELECT * FROM farm_settings WHERE farm_id = $1", [id]))[0];

    await go(`/farms/${id}/settings`);
    await page.getByRole("heading", { name: "Farm Settings" }).waitFor();
    await page.getByText("Configure settings for North Meadow").waitFor();
    await waitForRow(settingsRow);
    const created = await settingsRow();
    assert.equal(created.currency, "GHS");
    assert.equal(created.planting_schedule, null);

    await chooseOption(page, "Default Currency", "Custom Currency");
    await page.getByPlaceholder("Enter custom currency code (e.g., NGN)").fill("FCFA");
    await page.getByRole("tab", { name: "Operations" }).click();
    await page.getByLabel("Break Duration (minutes)").fill("0");
    await page.getByLabel("Overtime Rate Multiplier").fill("");
    await page.getByRole("tab", { name: "Financial" }).click();
    await page.getByLabel("Tax Rate (%)").fill("0");
    await page.getByLabel("Default Payment Terms (days)").fill("0");
    await page.getByRole("tab", { name: "Farm Specific" }).click();
    await page.getByRole("heading", { name: "Crop Farm Settings" }).waitFor();
    await chooseOption(page, "Irrigation Mode", "Scheduled");
    await page.getByRole("button", { name: "Save Settings" }).click();
    await toast("Farm settings saved successfully!").waitFor();
    await toast("Settings for North Meadow have been updated.").waitFor();

    const saved = await settingsRow();
    assert.deepEqual(
      pick(saved, [
        "id",
        "created_at",
        "currency",
        "break_duration",
        "overtime_rate",
        "tax_rate",
        "payment_terms",
        "planting_schedule",
        "irrigation_mode",
        "feeding_schedule",
        "breeding_program",
      ]),
      {
        id: created.id,
        created_at: created.created_at,
        currency: "CUSTOM:FCFA",
        break_duration: 60,
        overtime_rate: 1.5,
        tax_rate: 0,
        payment_terms: 30,
        planting_schedule: "spring",
        irrigation_mode: "scheduled",
        feeding_schedule: null,
        breeding_program: null,
      },
    );

    await page.reload();
    await page.getByLabel("Default Currency").getByText("Custom Currency").waitFor();
    await page.waitForFunction(
      () =>
        (
          document.querySelector(
            'input[placeholder^="Enter custom currency code"]',
          ) as HTMLInputElement
        )?.value === "FCFA",
    );
  });

  it("stores a livestock farm's empty custom feeding schedule and clears the crop settings", async () => {
    const { page } = session;
    const id = farmIds["Hill Pasture"];
    await go(`/farms/${id}/settings`);
    await page.getByRole("tab", { name: "Farm Specific" }).click();
    await page.getByRole("heading", { name: "Livestock Farm Settings" }).waitFor();
    await chooseOption(page, "Feeding Schedule", "Custom Schedule");
    await page.getByPlaceholder("Enter custom feeding schedule (e.g., 5 times daily)").waitFor();
    await page.getByRole("button", { name: "Save Settings" }).click();
    await toast("Settings for Hill Pasture have been updated.").waitFor();
    const [row] = await selectRows(call, "SELECT * FROM farm_settings WHERE farm_id = $1", [id]);
    assert.deepEqual(
      pick(row, ["feeding_schedule", "breeding_program", "planting_schedule", "irrigation_mode"]),
      {
        feeding_schedule: "CUSTOM:",
        breeding_program: "seasonal",
        planting_schedule: null,
        irrigation_mode: null,
      },
    );
  });

  it("shows a manager the editing controls and a worker only the badge", async () => {
    const { page } = session;
    const created = await call<{ id: string }>("plugin:data|createLocalUser", manager);
    // Making an account signs it in; the owner's page carries on as the owner.
    await signInThroughChannel(call, owner.email, owner.password);
    const grant = (farmId: string, permissionType: string) =>
      call("plugin:data|saveFarmPermission", {
        permission: {
          id: crypto.randomUUID(),
          farm_id: farmId,
          user_id: created.id,
          permission_type: permissionType,
          granted_at: new Date().toISOString(),
          is_active: true,
        },
      });
    await grant(farmIds["North Field"], "MANAGER");
    await grant(farmIds["Hill Pasture"], "WORKER");

    await go("/farms");
    await signOut(page);
    await signIn(page, manager.email, manager.password);
    await page.waitForURL("**/dashboard");

    await go("/farms");
    await farmCard("North Meadow").waitFor();
    assert.equal(await main().getByRole("group").count(), 2, "South Field is not shared");
    assert.equal(await page.getByRole("button", { name: "Add Farm" }).count(), 0);
    await farmCard("North Meadow").getByRole("button", { name: "Edit North Meadow" }).waitFor();
    await farmCard("Hill Pasture").getByText("WORKER").waitFor();
    assert.equal(await farmCard("Hill Pasture").getByRole("button", { name: /^Edit/ }).count(), 0);

    await go(`/farms/${farmIds["North Field"]}`);
    await page.getByRole("button", { name: "Edit Farm" }).waitFor();
    await page.getByRole("link", { name: "Farm Settings" }).click();
    await page.waitForURL(`**/farms/${farmIds["North Field"]}/settings`);
    await page.getByRole("button", { name: "Save Settings" }).click();
    await toast("Farm settings saved successfully!").waitFor();

    await go(`/farms/${farmIds["Hill Pasture"]}`);
    await page.getByRole("heading", { name: "Hill Pasture" }).waitFor();
    await page.getByRole("main").getByText("WORKER", { exact: true }).first().waitFor();
    assert.equal(await page.getByRole("button", { name: "Edit Farm" }).count(), 0);
    assert.equal(await page.getByRole("link", { name: "Farm Settings" }).count(), 0);

    await go(`/farms/${farmIds["Hill Pasture"]}/settings`);
    await page.getByText("Access Denied").waitFor();
    await page.getByRole("link", { name: "Back to Farm Details" }).click();
    await page.waitForURL(`**/farms/${farmIds["Hill Pasture"]}`);

    await go(`/farms/${farmIds["South Field"]}`);
    await page.getByText("Farm not found").waitFor();
    await go(`/farms/${farmIds["South Field"]}/settings`);
    await page.getByText("Farm not found").waitFor();
  });
});

async function chooseOption(page: Page, label: string, option: string) {
  await page.getByLabel(label, { exact: true }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

async function waitForRow(read: () => Promise<unknown>) {
  for (let attempt = 0; attempt < 50; attempt++) {
    if (await read()) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error("the row never appeared");
}

function pick(row: Record<string, unknown>, keys: string[]) {
  return Object.fromEntries(keys.map((key) => [key, row[key]]));
}
