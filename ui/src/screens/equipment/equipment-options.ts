// Option lists and badge colours of the equipment screen.
import type { Tone } from "@/shell/components/badge";
import type { Option } from "@/shell/components/settings-controls";

export const EQUIPMENT_TYPES = ["Tractor", "Harvester", "Irrigation", "Climate Control", "Planter"];

export const EQUIPMENT_STATUSES: Option[] = [
  { value: "operational", label: "Operational" },
  { value: "maintenance", label: "Maintenance" },
  { value: "out_of_service", label: "Out of Service" },
];

export const CONDITIONS: Option[] = [
  { value: "excellent", label: "Excellent" },
  { value: "good", label: "Good" },
  { value: "fair", label: "Fair" },
  { value: "poor", label: "Poor" },
];

export const FUEL_TYPES = ["Diesel", "Electric", "Gasoline", "Propane", "None"];

export const UNASSIGNED = "Unassigned";

const tone =
  (map: Record<string, Tone>) =>
  (value: string | null | undefined): Tone =>
    map[value ?? ""] ?? "grey";

export const typeTone = tone({
  Tractor: "blue",
  Harvester: "orange",
  Irrigation: "cyan",
  "Climate Control": "purple",
  Planter: "green",
});

export const statusTone = tone({
  operational: "green",
  maintenance: "yellow",
  out_of_service: "red",
});

export const conditionTone = tone({
  excellent: "green",
  good: "blue",
  fair: "yellow",
  poor: "red",
});
