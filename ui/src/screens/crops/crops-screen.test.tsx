import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { useFarmStore, type Farm } from "@/state/farm-store";
import { installFakeHost, removeFakeHost } from "@/test/fake-host";
import { CropsScreen } from "./crops-screen";

const farm: Farm = {
  id: "f",
  name: "North Field",
  location: null,
  description: null,
  farmType: "crop",
  createdAt: "",
  updatedAt: "",
  permissions: { id: "p", permissionType: "OWNER", grantedAt: "", isActive: 1 },
};

beforeEach(() => {
  useFarmStore.setState({ selectedFarm: farm });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

it("shows a failed cycle load with Try again instead of invented cycles", async () => {
  let fail = true;
  installFakeHost({
    listCropTypes: () => [],
    listCropCycles: () => {
      if (fail) throw "database is locked";
      return [
        {
          id: "c1",
          farm_id: "f",
          cycle_name: "Long rains",
          name: "Long rains",
          variety: null,
          planting_date: "2026-03-01",
          expected_harvest_date: null,
          actual_harvest_date: null,
          area_planted: 2,
          area_unit: "acres",
          status: "growing",
          yield_expected: null,
          yield_actual: null,
          yield_unit: "kg",
          notes: null,
          created_at: "",
          updated_at: "",
        },
      ];
    },
  });
  render(
    <MemoryRouter>
      <CropsScreen />
    </MemoryRouter>,
  );
  expect(await screen.findByText("Failed to load crop cycles")).toBeInTheDocument();
  expect(screen.queryByRole("group", { name: /Cycle$/ })).not.toBeInTheDocument();
  expect(screen.queryByText("No crop cycles started yet")).not.toBeInTheDocument();

  fail = false;
  await userEvent.click(screen.getByRole("button", { name: "Try again" }));
  expect(await screen.findByRole("group", { name: "Long rains" })).toBeInTheDocument();
  expect(screen.queryByText("Failed to load crop cycles")).not.toBeInTheDocument();
});
