// The register's vocabularies: stored value and label, in the order the selects show them.
import { toneClasses, type Tone } from "@/shell/components/badge";

export interface Option {
  value: string;
  label: string;
}

const same = (value: string): Option => ({ value, label: value });

export const ANIMAL_TYPES: Option[] = ["Cattle", "Pig", "Chicken", "Sheep", "Goat"].map(same);

export const GENDERS: Option[] = [
  { value: "female", label: "Female" },
  { value: "male", label: "Male" },
];

export const ACQUISITION_TYPES: Option[] = [
  { value: "purchased", label: "Purchased" },
  { value: "born", label: "Born" },
  { value: "gifted", label: "Gifted" },
];

export const WEIGHT_UNITS: Option[] = ["kg", "lbs"].map(same);

export const HEALTH_STATUSES: Option[] = [
  { value: "healthy", label: "Healthy" },
  { value: "sick", label: "Sick" },
  { value: "injured", label: "Injured" },
  { value: "quarantine", label: "Quarantine" },
];

export const VACCINATION_STATUSES: Option[] = [
  { value: "up_to_date", label: "Up to Date" },
  { value: "overdue", label: "Overdue" },
  { value: "none", label: "None" },
];

export const NOT_BREEDING = "not breeding";
export const PREGNANT = "pregnant";

export const BREEDING_STATUSES: Option[] = [
  { value: NOT_BREEDING, label: "Not Breeding" },
  { value: "breeding", label: "Breeding" },
  { value: PREGNANT, label: "Pregnant" },
  { value: "neutered", label: "Neutered" },
];

export const NO_PRODUCTION = "None";

export const PRODUCTION_TYPES: Option[] = [
  { value: NO_PRODUCTION, label: "None" },
  { value: "Milk", label: "Milk (liters)" },
  { value: "Eggs", label: "Eggs (count)" },
  { value: "Wool", label: "Wool (kg)" },
];

// Two colours only the type badges use.
const EXTRA_TONES = {
  amber: "border-transparent bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-300",
  pink: "border-transparent bg-pink-100 text-pink-800 dark:bg-pink-900/40 dark:text-pink-300",
} as const;

export type BadgeTone = Tone | keyof typeof EXTRA_TONES;

export const toneClass = (tone: BadgeTone): string =>
  tone === "amber" || tone === "pink" ? EXTRA_TONES[tone] : toneClasses[tone];

const TYPE_TONES: Record<string, BadgeTone> = {
  Cattle: "amber",
  Pig: "pink",
  Chicken: "yellow",
  Sheep: "grey",
  Goat: "green",
};
const HEALTH_TONES: Record<string, Tone> = {
  healthy: "green",
  sick: "red",
  injured: "orange",
  quarantine: "yellow",
};
const BREEDING_TONES: Record<string, Tone> = { pregnant: "purple", breeding: "blue" };

export const typeTone = (type: string | null): BadgeTone => TYPE_TONES[type ?? ""] ?? "blue";
export const healthTone = (status: string | null): Tone => HEALTH_TONES[status ?? ""] ?? "grey";
export const breedingTone = (status: string | null): Tone => BREEDING_TONES[status ?? ""] ?? "grey";
