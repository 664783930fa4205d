import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { signInThroughChannel } from "../support/accounts.ts";
import { origin, register, signIn, signOut } from "../support/flows.ts";
import { hostCall, type HostCall } from "../support/host.ts";

const owner = { fullName: "Ama Mensah", email: "ama@example.com", password: "Secret#123" };
const other = { fullName: "Esi Owusu", email: "esi@example.com", password: "Secret#456" };

interface Cycle {
  id: string;
  farm_id: string;
}

describe("each account sees its own farms", () => {
  let session: Session;
  let call: HostCall;
  let ownerId: string;
  let farmId: string;
  let cycle: Cycle;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);

  before(async () => {
    session = await startSession("access");
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    ownerId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
    farmId = (
      await call<{ id: string }>("plugin:data|createFarm", { userId: ownerId, name: "Ama Farm" })
    ).id;
    const cropType = await call("plugin:data|createCropType", {
      farmId,
      form: { name: "Maize", variety: "Obatanpa", yield_unit: "kg", area_unit: "acres" },
    });
    cycle = await call<Cycle>("plugin:data|startCropCycle", {
      cropType,
      farmId,
      form: { cycle_name: "Long rains", planting_date: "2026-03-01", area_unit: "acres" },
    });
  });
  after(async () => {
    await session?.close();
  });

  it("shows another account's cycle and farm as not found and refuses them on the channel", async () => {
    const { page } = session;
    await signOut(page);
    await register(page, other);
    await page.waitForURL("**/dashboard");

    await go(`/farms/${farmId}/crops/${cycle.id}`);
    await page.getByRole("heading", { name: "Crop not found" }).waitFor();
    assert.equal(await page.getByText("Long rains").count(), 0);
    await go(`/farms/${farmId}`);
    await page.getByText("Farm not found").waitFor();

    await assert.rejects(call("plugin:data|getCropCycle", { cycleId: cycle.id }), {
      message: "Crop cycle not found",
    });
    await assert.rejects(
      call("plugin:data|createCropRecord", {
        cycle,
        recordType: "note",
        recordDate: "2026-03-02",
        data: {},
      }),
      { message: "Crop cycle not found" },
    );
    await assert.rejects(call("plugin:data|listCropCycles", { farmId }), {
      message: "Farm not found",
    });
    // Naming the owner gets nothing either.
    await assert.rejects(call("plugin:data|getFarmsForUser", { userId: ownerId }), {
      message: "Not allowed",
    });
    await assert.rejects(call("plugin:data|setUserSessionToken", { userId: ownerId }), {
      message: "Not allowed",
    });
  });

  it("lets a viewer read the farm without write controls and refuses a forced write", async () => {
    const { page } = session;
    const otherId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
    // The owner shares the farm read-only, through the owner's own session.
    await signInThroughChannel(call, owner.email, owner.password);
    await call("plugin:data|saveFarmPermission", {
      permission: {
        id: crypto.randomUUID(),
        farm_id: farmId,
        user_id: otherId,
        permission_type: "VIEWER",
        granted_at: new Date().toISOString(),
        is_active: true,
      },
    });
    await go("/farms");
    await signOut(page);
    await signIn(page, other.email, other.password);
    await page.waitForURL("**/dashboard");

    await go(`/farms/${farmId}`);
    await page.getByRole("heading", { name: "Ama Farm" }).waitFor();
    await page.getByRole("main").getByText("VIEWER", { exact: true }).first().waitFor();
    assert.equal(await page.getByRole("button", { name: "Edit Farm" }).count(), 0);
    assert.equal(await page.getByRole("link", { name: "Farm Settings" }).count(), 0);
    await go(`/farms/${farmId}/crops/${cycle.id}`);
    await page.getByRole("heading", { name: "Long rains" }).waitFor();

    const refused = { message: "Your role on this farm does not allow this" };
    await assert.rejects(
      call("plugin:data|updateCropCycle", { cycle, form: { cycle_name: "Mine now" } }),
      refused,
    );
    await assert.rejects(
      call("plugin:data|createWorker", {
        farmId,
        name: "Kwame",
        role: "hand",
        joinDate: "2026-03-01",
      }),
      refused,
    );
    await assert.rejects(
      call("plugin:data|saveFarmPermission", {
        permission: {
          id: crypto.randomUUID(),
          farm_id: farmId,
          user_id: otherId,
          permission_type: "OWNER",
          granted_at: new Date().toISOString(),
          is_active: true,
        },
      }),
      refused,
    );
    const read = await call<{ cycle_name: string }>("plugin:data|getCropCycle", {
      cycleId: cycle.id,
    });
    assert.equal(read.cycle_name, "Long rains");
  });
});
