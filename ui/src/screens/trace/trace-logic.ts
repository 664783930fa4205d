// What the lot trace shows from a traced batch: quantities, the totals and their sum, the sales of
// every stock item in one list, and the field records in one line.
import type { BatchTrace, TraceSale, TraceTotals } from "@/lib/db";
import { formatDisplayDate, formatMoney, humanize } from "@/lib/format";

const quantityFormat = new Intl.NumberFormat("en-US", { maximumFractionDigits: 3 });

/** "22 packages", "1,250.5 kg". */
export function quantityText(value: number | null | undefined, unit: string | null | undefined) {
  const number = Number.isFinite(value) ? Number(value) : 0;
  const text = quantityFormat.format(number);
  return unit ? `${text} ${unit}` : text;
}

export interface TotalFigure {
  label: string;
  value: string;
}

/** The five figures of a lot, plus additions and other removals when there were any. */
export function totalFigures(totals: TraceTotals): TotalFigure[] {
  const figures: TotalFigure[] = [
    { label: "Harvested", value: quantityText(totals.harvested, totals.harvestUnit) },
    { label: "Packaged", value: quantityText(totals.packaged, totals.unit) },
  ];
  if (totals.received) {
    figures.push({ label: "Received", value: quantityText(totals.received, totals.unit) });
  }
  figures.push(
    { label: "Sold", value: quantityText(totals.sold, totals.unit) },
    { label: "Lost", value: quantityText(totals.lost, totals.unit) },
  );
  if (totals.otherOut) {
    figures.push({ label: "Other use", value: quantityText(totals.otherOut, totals.unit) });
  }
  figures.push({ label: "In Stock", value: quantityText(totals.inStock, totals.unit) });
  return figures;
}

/** "22 packaged − 13 sold − 2 lost = 7 packages in stock" (additions and other use when any). */
export function balanceText(totals: TraceTotals): string {
  const format = (value: number) => quantityFormat.format(value);
  let text = `${format(totals.packaged)} packaged`;
  if (totals.received) text += ` + ${format(totals.received)} received`;
  text += ` − ${format(totals.sold)} sold − ${format(totals.lost)} lost`;
  if (totals.otherOut) text += ` − ${format(totals.otherOut)} other use`;
  return `${text} = ${quantityText(totals.inStock, totals.unit)} in stock`;
}

export type LotSale = TraceSale & { product_name: string };

/** Every sale of the lot's stock items, oldest first. */
export function lotSales(trace: BatchTrace): LotSale[] {
  return trace.items
    .flatMap((item) => item.sales.map((sale) => ({ ...sale, product_name: item.product_name })))
    .sort((a, b) => a.sale_date.localeCompare(b.sale_date));
}

/** "2 field records: irrigation (2), from Apr 1, 2025 to May 1, 2025". */
export function recordsText(records: BatchTrace["records"]): string {
  if (records.total === 0) return "No field records";
  const kinds = records.types
    .map((type) => `${humanize(type.record_type)} (${type.count})`)
    .join(", ");
  const count = `${records.total} field record${records.total === 1 ? "" : "s"}`;
  const first = formatDisplayDate(records.firstDate);
  const last = formatDisplayDate(records.lastDate);
  const span =
    first && last && first !== last ? `, from ${first} to ${last}` : first ? `, ${first}` : "";
  return `${count}: ${kinds}${span}`;
}

/** "GHS 1,234.50", as the sales screens and invoices show a sale's amount. */
export function saleMoney(amount: number, currency: string | null | undefined): string {
  return formatMoney(amount, currency, { code: true });
}

/** "in_transit" -> "In Transit". */
export function statusLabel(status: string | null | undefined): string {
  return humanize(status).replace(/\b\w/g, (letter) => letter.toUpperCase());
}

/** A file name the desktop's PDF export accepts: letters, digits, space, . _ - only. */
export function pdfBaseName(text: string): string {
  const name = text
    .replace(/[^A-Za-z0-9 ._-]/g, "_")
    .replace(/^\.+/, "")
    .slice(0, 100)
    .trim();
  return name || "Lot report";
}

/** The stock item a harvest batch was taken in as, if the row says so. */
export function batchIdOf(item: object): string | null {
  const id = (item as { harvest_batch_id?: unknown }).harvest_batch_id;
  return typeof id === "string" && id ? id : null;
}
