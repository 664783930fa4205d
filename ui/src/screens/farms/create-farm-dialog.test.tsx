import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Button } from "@/shell/components/button";
import { useFarmStore } from "@/state/farm-store";
import { farmRow, installFakeHost, removeFakeHost, userRow } from "@/test/fake-host";
import { CreateFarmDialog } from "./create-farm-dialog";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const initial = useFarmStore.getState();

beforeEach(() => {
  useFarmStore.setState(initial, true);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

function renderDialog() {
  render(
    <CreateFarmDialog>
      <Button>Add Farm</Button>
    </CreateFarmDialog>,
  );
}

describe("CreateFarmDialog", () => {
  it("requires a name that is not only blanks and calls nothing", async () => {
    const host = installFakeHost();
    const user = userEvent.setup();
    renderDialog();
    await user.click(screen.getByRole("button", { name: "Add Farm" }));
    await user.type(screen.getByLabelText("Farm Name *"), "   ");
    await user.click(screen.getByRole("button", { name: "Create Farm" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Farm name is required");
    expect(host.calls).toHaveLength(0);
    expect(screen.getByLabelText("Farm Type *")).toHaveTextContent("Crop Farm");
  });

  it("sends trimmed values, closes, and opens empty next time", async () => {
    const rows: ReturnType<typeof farmRow>[] = [];
    const host = installFakeHost({
      getCurrentUser: () => userRow(),
      getFarmsForUser: () => rows,
      createFarm: ({ name }) => {
        rows.push(farmRow("n", { name }));
        return { id: "n" };
      },
      getOrCreateFarmSettings: () => ({}),
      updateFarmSettings: () => null,
    });
    const user = userEvent.setup();
    renderDialog();
    await user.click(screen.getByRole("button", { name: "Add Farm" }));
    await user.type(screen.getByLabelText("Farm Name *"), "  North Field  ");
    await user.type(screen.getByLabelText("Location"), "   ");
    await user.type(screen.getByLabelText("Description"), " Maize ");
    // The zone suggests its currency until a currency is chosen by hand.
    await user.selectOptions(screen.getByLabelText("Time zone"), "Africa/Nairobi");
    expect(screen.getByLabelText("Currency")).toHaveValue("KES");
    await user.selectOptions(screen.getByLabelText("Currency"), "USD");
    await user.selectOptions(screen.getByLabelText("Time zone"), "Africa/Accra");
    expect(screen.getByLabelText("Currency")).toHaveValue("USD");
    await user.selectOptions(screen.getByLabelText("Time zone"), "Africa/Nairobi");
    await user.click(screen.getByRole("button", { name: "Create Farm" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(host.calls.find((call) => call.cmd.endsWith("createFarm"))?.args).toEqual({
      userId: "user-1",
      name: "North Field",
      description: "Maize",
      farmType: "crop",
    });
    // The farm's first settings follow, with the time zone and its currency as chosen.
    expect(host.calls.find((call) => call.cmd.endsWith("updateFarmSettings"))?.args).toEqual({
      userId: "user-1",
      farmId: "n",
      changes: { timezone: "Africa/Nairobi", currency: "USD" },
    });
    expect(useFarmStore.getState().selectedFarm?.id).toBe("n");

    await user.click(screen.getByRole("button", { name: "Add Farm" }));
    expect(screen.getByLabelText("Farm Name *")).toHaveValue("");
  });

  it("keeps the dialog open with the store's message on a clash", async () => {
    const clash = 'You already have a farm named "North". Farm names must be unique.';
    installFakeHost({
      getCurrentUser: () => userRow(),
      createFarm: () => {
        throw clash;
      },
    });
    const user = userEvent.setup();
    renderDialog();
    await user.click(screen.getByRole("button", { name: "Add Farm" }));
    await user.type(screen.getByLabelText("Farm Name *"), "North");
    await user.click(screen.getByRole("button", { name: "Create Farm" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(clash);
    expect(screen.getByLabelText("Farm Name *")).toHaveValue("North");
    expect(screen.getByRole("button", { name: "Create Farm" })).toBeEnabled();
  });
});
