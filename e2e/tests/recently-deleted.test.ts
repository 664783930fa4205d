// Nothing deleted is lost: a crop cycle deleted with its records and harvest batch comes back
// whole from the toast's "Undo", and a deleted expense comes back from Settings → Recently deleted.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { hostCall, type HostCall } from "../support/host.ts";

const owner = { fullName: "Abena Mensah", email: "abena@example.com", password: "plover-secret-1" };
const CYCLE = "Tomatoes - 2025 Spring";

describe("recently deleted", () => {
  let session: Session;
  let call: HostCall;
  let farmId = "";
  let cycleId = "";
  let batchId = "";
  let itemId = "";

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const data = <T>(operation: string, args: Record<string, unknown>) =>
    call<T>(`plugin:data|${operation}`, args);

  before(async () => {
    session = await startSession("recently-deleted");
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    const user = await data<{ id: string }>("getCurrentUser", {});
    farmId = (
      await data<{ id: string }>("createFarm", {
        userId: user.id,
        name: "Asante Farm",
        farmType: "crop",
      })
    ).id;
    const cropType = await data("createCropType", {
      farmId,
      form: { name: "Tomatoes", variety: "Roma", yield_unit: "kg", area_unit: "acres" },
    });
    const cycle = await data<{ id: string }>("startCropCycle", {
      cropType,
      farmId,
      form: { cycle_name: CYCLE, planting_date: "2025-03-01", area_planted: 2.5 },
      usages: [],
    });
    cycleId = cycle.id;
    for (const day of ["2025-04-01", "2025-05-01"]) {
      await data("createCropRecord", {
        cycle: { ...cycle, name: "Tomatoes" },
        recordType: "irrigation",
        recordDate: day,
        data: { irrigation_method: "drip", duration_minutes: 30 },
      });
    }
    await data("harvestCropCycle", { cycleId, harvestDate: "2025-06-10", actualYield: 110 });
    const processed = await data<{ batch: { id: string }; inventoryItem: { id: string } }>(
      "processHarvest",
      {
        farmId,
        cycle: { ...cycle, name: "Tomatoes" },
        harvest: { quantity: 110, unit: "kg", quality_grade: "good", harvest_date: "2025-06-10" },
        productName: "Tomatoes (Roma)",
        classification: "finished_goods",
        salesChannels: [],
        unitCost: 4,
        repackaging: { package_size: 5, package_unit: "kg", packaging_type: "bags" },
      },
    );
    batchId = processed.batch.id;
    itemId = processed.inventoryItem.id;
    await data("createExpense", {
      farmId,
      expense: { description: "Diesel", category: "fuel", amount: 120, date: "2025-12-12" },
    });
    await session.page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
    await session.page.reload();
  });
  after(async () => {
    await session?.close();
  });

  it("brings a deleted crop cycle back whole with the toast's Undo", async () => {
    const { page } = session;
    await go("/crops");
    const card = main().getByRole("group", { name: CYCLE });
    await card.getByRole("button", { name: `More actions for ${CYCLE}` }).click();
    await page.getByRole("menuitem", { name: "Remove Crop" }).click();
    const dialog = page.getByRole("alertdialog", { name: "Delete Crop" });
    await dialog.getByText(`Delete the crop cycle "${CYCLE}"?`).waitFor();
    await dialog.getByText("2 crop records").waitFor();
    await dialog.getByRole("button", { name: "Delete Crop" }).click();
    const deleted = toast("Crop deleted successfully!");
    await deleted.getByText(/^Deleted\./).waitFor();
    await card.waitFor({ state: "detached" });
    assert.equal(await data("getCropCycle", { cycleId }), null);

    await deleted.getByRole("button", { name: "Undo" }).click();
    await page.waitForURL(`**/crops/${cycleId}`);
    await main().getByText("Daily and weekly records for this crop (2 records)").waitFor();
    await main()
      .getByRole("region", { name: "Harvest Batches" })
      .getByText("TOM-20250610-001")
      .waitFor();
    // The stock made from the batch points at the cycle and the batch again.
    const item = await data<{ crop_cycle_id: string; harvest_batch_id: string }>(
      "getInventoryItem",
      { itemId },
    );
    assert.equal(item.crop_cycle_id, cycleId);
    assert.equal(item.harvest_batch_id, batchId);
  });

  it("restores a deleted expense from Settings → Recently deleted", async () => {
    const { page } = session;
    await go("/expenses");
    const card = main().getByRole("article", { name: "Diesel" });
    await card.getByRole("button", { name: "Actions for Diesel" }).click();
    await page.getByRole("menuitem", { name: "Delete Expense" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText('Delete the expense "Diesel, 12 Dec"?').waitFor();
    await confirm.getByRole("button", { name: "Delete" }).click();
    await toast("Expense deleted successfully").waitFor();
    await card.waitFor({ state: "detached" });

    await go("/settings");
    await main().getByRole("tab", { name: "Recently deleted" }).click();
    const list = main().getByRole("list", { name: "Recently deleted" });
    const entry = list.getByRole("listitem").filter({ hasText: "Diesel" });
    await entry.getByText("Expense ·").waitFor();
    await entry.getByText(/Deleted .* by Abena Mensah/).waitFor();
    // The crop cycle came back with Undo, so it is no longer listed.
    assert.equal(await list.getByRole("listitem").count(), 1);
    await entry.getByRole("button", { name: 'Restore expense "Diesel"' }).click();
    await toast('Expense "Diesel" restored').waitFor();
    await main().getByText("Nothing was deleted in the last 30 days.").waitFor();

    await go("/expenses");
    await main().getByRole("article", { name: "Diesel" }).waitFor();
  });
});
