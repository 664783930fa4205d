// What each kind of record takes from a spreadsheet: the create operation's field names, the
// words shown in the mapping step and the headers a farmer's own sheet is likely to use.
import type { ImportKind } from "@/lib/db";

export type FieldType = "text" | "number" | "money" | "date" | "flag" | "unit";

export interface ImportField {
  key: string;
  label: string;
  type: FieldType;
  required?: boolean;
  /** Other headers that mean this field (compared without case, spaces or punctuation). */
  aliases?: string[];
}

export const IMPORT_KINDS: { kind: ImportKind; label: string; singular: string }[] = [
  { kind: "inventory", label: "Stock items", singular: "stock item" },
  { kind: "livestock", label: "Animals", singular: "animal" },
  { kind: "workers", label: "Workers", singular: "worker" },
  { kind: "equipment", label: "Equipment", singular: "equipment record" },
  { kind: "expenses", label: "Expenses", singular: "expense" },
  { kind: "cropTypes", label: "Crop types", singular: "crop type" },
];

const text = (key: string, label: string, aliases: string[] = []): ImportField => ({
  key,
  label,
  type: "text",
  aliases,
});

export const IMPORT_FIELDS: Record<ImportKind, ImportField[]> = {
  inventory: [
    { ...text("product_name", "Product name", ["product", "item", "name"]), required: true },
    text("product_type", "Product type", ["type"]),
    {
      key: "quantity",
      label: "Quantity",
      type: "number",
      required: true,
      aliases: ["qty", "stock"],
    },
    { key: "unit", label: "Unit", type: "unit", aliases: ["uom", "units"] },
    text("category", "Category"),
    text("quality_grade", "Quality grade", ["grade", "quality"]),
    text("packaging_type", "Packaging", ["packaging type"]),
    {
      key: "unit_cost",
      label: "Unit cost",
      type: "money",
      aliases: ["cost", "price", "unit price"],
    },
    text("location", "Location", ["store", "storage"]),
    text("supplier", "Supplier", ["vendor"]),
    {
      key: "purchase_date",
      label: "Purchase date",
      type: "date",
      aliases: ["purchased", "bought"],
    },
    {
      key: "expiry_date",
      label: "Expiry date",
      type: "date",
      aliases: ["expiry", "expires", "best before"],
    },
    text("batch_lot_number", "Batch / lot number", ["batch", "lot", "lot number", "batch number"]),
    {
      key: "min_stock_level",
      label: "Minimum stock",
      type: "number",
      aliases: ["min stock", "minimum"],
    },
    { key: "reorder_point", label: "Reorder point", type: "number", aliases: ["reorder at"] },
    text("notes", "Notes", ["comments", "remarks"]),
  ],
  livestock: [
    { ...text("type", "Type", ["species", "animal", "animal type"]), required: true },
    text("breed", "Breed"),
    text("tag_number", "Tag number", ["tag", "tag no", "ear tag", "id"]),
    text("name", "Name"),
    text("gender", "Gender", ["sex"]),
    {
      key: "birth_date",
      label: "Birth date",
      type: "date",
      aliases: ["born", "date of birth", "dob"],
    },
    {
      key: "acquisition_date",
      label: "Acquisition date",
      type: "date",
      aliases: ["acquired", "arrived"],
    },
    text("acquisition_type", "Acquisition", ["acquisition type", "source"]),
    { key: "weight", label: "Weight", type: "number" },
    { key: "weight_unit", label: "Weight unit", type: "unit" },
    text("health_status", "Health status", ["health"]),
    text("vaccination_status", "Vaccination status", ["vaccination"]),
    text("breeding_status", "Breeding status", ["breeding"]),
    text("production_type", "Production", ["production type", "purpose"]),
    text("current_location", "Location", ["pen", "paddock", "current location"]),
    text("notes", "Notes", ["comments", "remarks"]),
  ],
  workers: [
    { ...text("name", "Name", ["full name", "worker"]), required: true },
    { ...text("role", "Role", ["job", "position", "title"]), required: true },
    text("email", "E-mail", ["email address", "mail"]),
    text("phone", "Phone", ["telephone", "mobile", "phone number"]),
    text("status", "Status"),
    {
      key: "joinDate",
      label: "Join date",
      type: "date",
      aliases: ["joined", "start date", "started"],
    },
    text("location", "Location"),
  ],
  equipment: [
    { ...text("name", "Name", ["equipment", "machine"]), required: true },
    text("type", "Type", ["kind"]),
    text("model", "Model"),
    text("manufacturer", "Manufacturer", ["make", "brand"]),
    text("serial_number", "Serial number", ["serial", "serial no"]),
    text("status", "Status"),
    text("condition", "Condition"),
    text("location", "Location"),
    {
      key: "purchase_date",
      label: "Purchase date",
      type: "date",
      aliases: ["purchased", "bought"],
    },
    { key: "purchase_price", label: "Purchase price", type: "money", aliases: ["price", "cost"] },
    { key: "current_value", label: "Current value", type: "money", aliases: ["value"] },
    { key: "last_maintenance", label: "Last maintenance", type: "date", aliases: ["last service"] },
    { key: "next_maintenance", label: "Next maintenance", type: "date", aliases: ["next service"] },
    { key: "hours_used", label: "Hours used", type: "number", aliases: ["hours"] },
    text("fuel_type", "Fuel type", ["fuel"]),
    text("operator", "Operator", ["driver"]),
  ],
  expenses: [
    { ...text("description", "Description", ["item", "details", "what"]), required: true },
    text("category", "Category"),
    {
      key: "amount",
      label: "Amount",
      type: "money",
      required: true,
      aliases: ["cost", "total", "value", "price", "amount paid", "sum", "spent"],
    },
    {
      key: "date",
      label: "Date",
      type: "date",
      required: true,
      aliases: ["day", "paid on", "date paid", "expense date"],
    },
    text("vendor", "Vendor", [
      "paid to",
      "payee",
      "supplier",
      "shop",
      "seller",
      "merchant",
      "bought from",
    ]),
    text("payment_method", "Payment method", ["method", "paid by", "payment"]),
    text("status", "Status"),
    { key: "receipt", label: "Receipt", type: "flag", aliases: ["has receipt"] },
    text("tags", "Tags"),
  ],
  cropTypes: [
    { ...text("name", "Name", ["crop", "crop name"]), required: true },
    text("variety", "Variety"),
    text("category", "Category"),
    {
      key: "typical_growing_days",
      label: "Growing days",
      type: "number",
      aliases: ["days", "typical growing days", "days to harvest"],
    },
    {
      key: "typical_yield_per_unit",
      label: "Yield per unit",
      type: "number",
      aliases: ["yield", "typical yield"],
    },
    { key: "yield_unit", label: "Yield unit", type: "unit" },
    { key: "area_unit", label: "Area unit", type: "unit" },
    {
      key: "harvested_several_times",
      label: "Harvested several times",
      type: "flag",
      aliases: ["several harvests", "multiple harvests", "repeat harvest"],
    },
    text("notes", "Notes"),
  ],
};

/** What the add dialog would send for a field the sheet leaves out, where the table needs one. */
export const IMPORT_DEFAULTS: Partial<Record<ImportKind, Record<string, string>>> = {
  inventory: { product_type: "raw_material", unit: "kg" },
  cropTypes: { yield_unit: "kg", area_unit: "acres" },
};
