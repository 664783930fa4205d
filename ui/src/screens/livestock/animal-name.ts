import type { LivestockRow } from "@/lib/db";
import { humanize } from "@/lib/format";

/** How a confirmation names an animal: its name, else its tag, else its type. */
export function animalName(animal: Pick<LivestockRow, "name" | "tag_number" | "type">): string {
  return animal.name || animal.tag_number || humanize(animal.type);
}
