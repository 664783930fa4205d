// How a harvest can be taken into stock: its classifications, sales channels and packaging.
import { Clock, Package, ShoppingCart, Wheat, type LucideIcon } from "lucide-react";
import type { Option } from "./crop-options";

export interface Classification {
  value: string;
  title: string;
  description: string;
  shelfLifeDays: number;
  icon: LucideIcon;
  /** Icon colour and ring for the chosen card. */
  iconClass: string;
  ringClass: string;
}

export const CLASSIFICATIONS: Classification[] = [
  {
    value: "raw_harvest",
    title: "Raw Harvest",
    description: "Store as harvested, minimal processing",
    shelfLifeDays: 7,
    icon: Wheat,
    iconClass: "text-orange-600 dark:text-orange-400",
    ringClass: "ring-orange-500",
  },
  {
    value: "processing_queue",
    title: "Processing Queue",
    description: "Awaiting processing into finished products",
    shelfLifeDays: 14,
    icon: Clock,
    iconClass: "text-blue-600 dark:text-blue-400",
    ringClass: "ring-blue-500",
  },
  {
    value: "finished_goods",
    title: "Finished Goods",
    description: "Ready-to-sell products",
    shelfLifeDays: 30,
    icon: Package,
    iconClass: "text-green-600 dark:text-green-400",
    ringClass: "ring-green-500",
  },
  {
    value: "direct_sale_items",
    title: "Direct Sale Items",
    description: "Farm produce sold as-is",
    shelfLifeDays: 5,
    icon: ShoppingCart,
    iconClass: "text-purple-600 dark:text-purple-400",
    ringClass: "ring-purple-500",
  },
];

export const SALES_CHANNELS: (Option & { icon: string })[] = [
  { value: "farm_stand", label: "Farm Stand", icon: "🏪" },
  { value: "wholesale", label: "Wholesale", icon: "📦" },
  { value: "online", label: "Online Store", icon: "💻" },
  { value: "farmers_market", label: "Farmers Market", icon: "🛒" },
  { value: "restaurant", label: "Restaurant", icon: "🍽️" },
  { value: "grocery_store", label: "Grocery Store", icon: "🏬" },
];

export const PACKAGE_UNITS: Option[] = [
  { value: "kg", label: "Kg" },
  { value: "lbs", label: "Lbs" },
  { value: "g", label: "Grams" },
  { value: "oz", label: "Ounces" },
];

export const PACKAGING_TYPES: Option[] = [
  { value: "bags", label: "Bags" },
  { value: "boxes", label: "Boxes" },
  { value: "crates", label: "Crates" },
  { value: "containers", label: "Containers" },
  { value: "bottles", label: "Bottles" },
  { value: "sacks", label: "Sacks" },
];

export const PACKAGING_MATERIALS: Option[] = [
  { value: "plastic", label: "Plastic" },
  { value: "paper", label: "Paper" },
  { value: "cardboard", label: "Cardboard" },
  { value: "wood", label: "Wood" },
  { value: "jute", label: "Jute" },
  { value: "polypropylene", label: "Polypropylene" },
];
