// What each cycle and each period earned, and the reports a farmer hands to a lender or a
// certifier. Every figure is read on the host in one read transaction; amounts come unrounded
// in the farm's currency (`currency`), dates are YYYY-MM-DD and periods include both ends.
import { call } from "./shared";

/** One cost line of a cycle: an expense category or a stock category. */
export interface MarginCost {
  category: string;
  source: "expense" | "stock";
  amount: number;
}

/** A cycle's whole-life margin: its sales (direct and traced through its lots) less its costs. */
export interface CycleMargin {
  cycleId: string;
  cycleName: string;
  cropName: string | null;
  farmId: string;
  currency: string;
  revenue: number;
  revenueBySource: { direct: number; traced: number };
  /** How many sales were counted. */
  sales: number;
  costs: {
    total: number;
    stock: number;
    expenses: number;
    /** Stock uses recorded without a cost (counted as 0). */
    uncosted: number;
    /** Largest first. */
    byCategory: MarginCost[];
  };
  margin: number;
  /** Area planted in the farm's area unit; null when not set or not convertible. */
  area: number | null;
  areaUnit: string;
  marginPerArea: number | null;
  yield: number | null;
  yieldUnit: string | null;
  marginPerYieldUnit: number | null;
}

export interface PeriodFigures {
  revenue: number;
  costs: number;
  margin: number;
}

export interface CycleFigures extends PeriodFigures {
  cycleId: string;
  cycleName: string;
  cropName: string | null;
  /** Stock the cycle used in the period, at cost: shown beside the totals, never in them. */
  stockUsed: number;
}

/** The farm's profit and loss for a period: costs are its expenses, as the expenses screen's. */
export interface ProfitAndLoss {
  farmId: string;
  from: string;
  to: string;
  currency: string;
  revenue: number;
  costs: { total: number; byCategory: { category: string; amount: number }[] };
  margin: number;
  /** Every month from..to ("YYYY-MM"), empty months as 0. */
  byMonth: (PeriodFigures & { month: string })[];
  /** Largest revenue first. */
  byCycle: CycleFigures[];
  /** Empty on crop farms. */
  byAnimalType: { type: string; costs: number }[];
  unlinked: { revenue: number; costs: number };
  sales: number;
  expenses: number;
}

/** One application of a product to a field, oldest first. */
export interface InputLogRow {
  date: string;
  cycleId: string;
  cycleName: string;
  area: number | null;
  areaUnit: string | null;
  /** Null for the stock used when the cycle was started. */
  recordId: string | null;
  recordType: string;
  product: string | null;
  quantity: number | null;
  unit: string | null;
  lot: string | null;
  supplier: string | null;
  notes: string | null;
}

export interface LedgerRow {
  id: string;
  invoiceNumber: string;
  saleDate: string;
  dueDate: string | null;
  customerName: string;
  product: string | null;
  quantity: number;
  unit: string;
  subtotal: number;
  discount: number;
  tax: number;
  amount: number;
  commission: number;
  net: number;
  paid: number;
  balance: number;
  paymentStatus: string;
  deliveryStatus: string;
  status: string;
}

/** Every sale of the period, cancelled ones listed but left out of the totals. */
export interface SalesLedger {
  rows: LedgerRow[];
  totals: { count: number; amount: number; paid: number; balance: number };
  currency: string;
}

export interface HarvestLotRow {
  batchId: string;
  batchNumber: string;
  harvestDate: string;
  cycleId: string | null;
  cycleName: string | null;
  cropName: string | null;
  quantity: number;
  unit: string;
  qualityGrade: string | null;
  /** How many stock items came from the lot. */
  stockItems: number;
  /** Quantity sold, in the sales' unit. */
  sold: number;
  salesCount: number;
  customers: number;
  revenue: number;
}

export interface HarvestLots {
  rows: HarvestLotRow[];
  currency: string;
}

export const reportOperations = {
  getCycleMargin: (cycleId: string) => call<CycleMargin>("getCycleMargin", { cycleId }),
  getProfitAndLoss: (farmId: string, from: string, to: string) =>
    call<ProfitAndLoss>("getProfitAndLoss", { farmId, from, to }),
  getInputLog: (farmId: string, from: string, to: string) =>
    call<InputLogRow[]>("getInputLog", { farmId, from, to }),
  getSalesLedger: (farmId: string, from: string, to: string) =>
    call<SalesLedger>("getSalesLedger", { farmId, from, to }),
  getHarvestLots: (farmId: string, from: string, to: string) =>
    call<HarvestLots>("getHarvestLots", { farmId, from, to }),
};
