// What a farm keeps by its type: crop farms crops, livestock farms animals, mixed farms both.

export const FARM_TYPES = [
  { value: "crop", label: "Crop Farm" },
  { value: "livestock", label: "Livestock Farm" },
  { value: "mixed", label: "Mixed Farm (crops and livestock)" },
];

export const keepsCrops = (farmType: string | null | undefined) =>
  farmType === "crop" || farmType === "mixed";

export const keepsLivestock = (farmType: string | null | undefined) =>
  farmType === "livestock" || farmType === "mixed";
