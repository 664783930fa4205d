import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { farmRow, installFakeHost, removeFakeHost, userRow } from "@/test/fake-host";
import { useAuthStore } from "./auth-store";
import { SELECTED_FARM_KEY, useFarmStore } from "./farm-store";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const initialFarms = useFarmStore.getState();
const initialAuth = useAuthStore.getState();

beforeEach(() => {
  useFarmStore.setState(initialFarms, true);
  useAuthStore.setState(initialAuth, true);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
  vi.mocked(toast.success).mockClear();
  vi.mocked(toast.error).mockClear();
});

function hostWithFarms(rows: ReturnType<typeof farmRow>[]) {
  return installFakeHost({ getCurrentUser: () => userRow(), getFarmsForUser: () => rows });
}

describe("FarmStore fetching", () => {
  it("restores the stored farm, else falls back to the newest and rewrites the key", async () => {
    hostWithFarms([farmRow("new"), farmRow("old")]);
    localStorage.setItem(SELECTED_FARM_KEY, "old");
    await useFarmStore.getState().fetchFarms();
    expect(useFarmStore.getState().selectedFarm?.id).toBe("old");

    useFarmStore.setState({ selectedFarm: null });
    localStorage.setItem(SELECTED_FARM_KEY, "someone-elses");
    await useFarmStore.getState().fetchFarms();
    expect(useFarmStore.getState().selectedFarm?.id).toBe("new");
    expect(localStorage.getItem(SELECTED_FARM_KEY)).toBe("new");
    expect(useFarmStore.getState().isLoading).toBe(false);
  });

  it("converts rows and refreshes the selection with the fresh name", async () => {
    hostWithFarms([farmRow("a", { farm_type: null, location: "Kumasi" })]);
    await useFarmStore.getState().fetchFarms();
    expect(useFarmStore.getState().farms[0]).toEqual({
      id: "a",
      name: "Farm a",
      location: "Kumasi",
      description: null,
      farmType: "crop",
      createdAt: "2026-01-01T00:00:00.000Z",
      updatedAt: "2026-01-01T00:00:00.000Z",
      permissions: {
        id: "perm-a",
        permissionType: "OWNER",
        grantedAt: "2026-01-01T00:00:00.000Z",
        isActive: 1,
      },
    });

    hostWithFarms([farmRow("a", { name: "Renamed" })]);
    await useFarmStore.getState().fetchFarms();
    expect(useFarmStore.getState().selectedFarm?.name).toBe("Renamed");
  });

  it("ends with nothing for a user without farms or without a session", async () => {
    hostWithFarms([]);
    await useFarmStore.getState().fetchFarms();
    expect(useFarmStore.getState()).toMatchObject({ farms: [], selectedFarm: null });

    useFarmStore.setState({ farms: [{ id: "x" } as never], selectedFarm: { id: "x" } as never });
    localStorage.setItem(SELECTED_FARM_KEY, "x");
    installFakeHost({ getCurrentUser: () => null });
    await useFarmStore.getState().fetchFarms();
    expect(useFarmStore.getState()).toMatchObject({ farms: [], selectedFarm: null });
    expect(localStorage.getItem(SELECTED_FARM_KEY)).toBeNull();
  });

  it("keeps the previous list on a failed fetch and records the message", async () => {
    hostWithFarms([farmRow("a")]);
    await useFarmStore.getState().fetchFarms();
    installFakeHost({
      getCurrentUser: () => userRow(),
      getFarmsForUser: () => {
        throw "no such table: farms";
      },
    });
    await useFarmStore.getState().fetchFarms();
    expect(useFarmStore.getState()).toMatchObject({
      error: "no such table: farms",
      isLoading: false,
    });
    expect(useFarmStore.getState().farms).toHaveLength(1);
  });

  it("empties list and selection on sign-out but keeps the stored id", async () => {
    hostWithFarms([farmRow("a")]);
    useAuthStore.setState({ user: { id: "user-1" } as never });
    await useFarmStore.getState().fetchFarms();
    installFakeHost({ clearUserTokens: () => null });
    await useAuthStore.getState().logout();
    expect(useFarmStore.getState()).toMatchObject({ farms: [], selectedFarm: null });
    expect(localStorage.getItem(SELECTED_FARM_KEY)).toBe("a");
  });
});

describe("FarmStore creating", () => {
  it("creates once for two quick calls, toasts and selects the new farm", async () => {
    const rows = [farmRow("old")];
    const host = installFakeHost({
      getCurrentUser: () => userRow(),
      getFarmsForUser: () => rows,
      createFarm: ({ name }) => {
        rows.unshift(farmRow("created", { name }));
        return { id: "created", name };
      },
    });
    const { createFarm } = useFarmStore.getState();
    await Promise.all([
      createFarm("North", undefined, undefined, "livestock"),
      createFarm("North"),
    ]);
    expect(host.namesCalled().filter((name) => name === "createFarm")).toHaveLength(1);
    expect(host.calls.find((call) => call.cmd.endsWith("createFarm"))?.args).toEqual({
      userId: "user-1",
      name: "North",
      farmType: "livestock",
    });
    expect(console.log).toHaveBeenCalledWith(
      "Farm store: Farm creation already in progress, ignoring duplicate request",
    );
    expect(toast.success).toHaveBeenCalledWith("Farm created successfully!", {
      description: "North has been created.",
    });
    expect(useFarmStore.getState()).toMatchObject({ isCreatingFarm: false });
    expect(useFarmStore.getState().selectedFarm?.id).toBe("created");
    expect(localStorage.getItem(SELECTED_FARM_KEY)).toBe("created");
  });

  it.each([
    [
      'You already have a farm named "North". Farm names must be unique.',
      "Farm name already exists",
      'A farm named "North" already exists. Please choose a different name.',
    ],
    ["disk full", "Failed to create farm", "disk full"],
  ])("shows one error toast for %s and fails", async (message, title, description) => {
    hostWithFarms([farmRow("a")]);
    await useFarmStore.getState().fetchFarms();
    installFakeHost({
      getCurrentUser: () => userRow(),
      createFarm: () => {
        throw message;
      },
    });
    await expect(useFarmStore.getState().createFarm("North")).rejects.toThrow(message);
    expect(toast.error).toHaveBeenCalledTimes(1);
    expect(toast.error).toHaveBeenCalledWith(title, { description });
    expect(useFarmStore.getState().selectedFarm?.id).toBe("a");
    expect(useFarmStore.getState().isCreatingFarm).toBe(false);
  });

  it("refuses without a signed-in user", async () => {
    installFakeHost({ getCurrentUser: () => null });
    await expect(useFarmStore.getState().createFarm("North")).rejects.toThrow(
      "No authenticated user found",
    );
  });
});
