// What an expense was spent on, as one choice: "cycle:<id>", "animal:<id>" or "type:<type>". The
// same value names the link in the dialog and the filter of the list.
import { useEffect, useState } from "react";
import { db, type ExpenseRow } from "@/lib/db";
import type { Option } from "@/shell/components/settings-controls";

export const NO_LINK = "none";

type Links = Pick<ExpenseRow, "crop_cycle_id" | "livestock_id" | "livestock_type">;

export function linkOf(expense: Partial<Links> | null): string {
  if (expense?.crop_cycle_id) return `cycle:${expense.crop_cycle_id}`;
  if (expense?.livestock_id) return `animal:${expense.livestock_id}`;
  if (expense?.livestock_type) return `type:${expense.livestock_type}`;
  return NO_LINK;
}

/** The three columns of a choice; every one is sent, so a changed link leaves no other behind. */
export function linkColumns(link: string): Links {
  const colon = link.indexOf(":");
  const kind = colon < 0 ? "" : link.slice(0, colon);
  const value = colon < 0 ? null : link.slice(colon + 1);
  return {
    crop_cycle_id: kind === "cycle" ? value : null,
    livestock_id: kind === "animal" ? value : null,
    livestock_type: kind === "type" ? value : null,
  };
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/**
 * The farm's crop cycles, and on farms that keep animals its animal types and animals, as
 * choices. Empty until read; a failed read leaves the choices out rather than the dialog.
 */
export function useCostLinks(farmId: string | undefined, farmType: string | undefined): Option[] {
  const [options, setOptions] = useState<Option[]>([]);
  useEffect(() => {
    setOptions([]);
    if (!farmId) return;
    let current = true;
    const crops = farmType !== "livestock";
    const animals = farmType === "livestock" || farmType === "mixed";
    Promise.all([
      crops ? db.listCropCycles(farmId) : Promise.resolve([]),
      animals ? db.getLivestockByFarm(farmId) : Promise.resolve([]),
    ])
      .then(([cycles, herd]) => {
        if (!current) return;
        const types = [...new Set(herd.map((animal) => animal.type))].sort();
        setOptions([
          ...cycles.map((cycle) => ({
            value: `cycle:${cycle.id}`,
            label: `Crop: ${cycle.cycle_name ?? cycle.name ?? "Cycle"}`,
          })),
          ...types.map((type) => ({ value: `type:${type}`, label: `All ${type}: herd` })),
          ...herd.map((animal) => ({
            value: `animal:${animal.id}`,
            label: `${capitalised(animal.type)}: ${animal.name || animal.tag_number || animal.id.slice(0, 8)}`,
          })),
        ]);
      })
      .catch((error: unknown) =>
        console.error("Error loading what costs can be linked to:", error),
      );
    return () => {
      current = false;
    };
  }, [farmId, farmType]);
  return options;
}
