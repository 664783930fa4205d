// Sales and the sales list.
import { call, type ListPage } from "./shared";

export interface SaleRow {
  id: string;
  crop_cycle_id: string | null;
  farm_id: string;
  inventory_id: string | null;
  quantity: number;
  unit: string;
  unit_price: number;
  currency: string;
  total_value: number;
  quality_grade: string;
  packaging_type: string;
  sale_date: string;
  delivery_date: string | null;
  customer_name: string;
  customer_contact: string | null;
  customer_address: string | null;
  payment_terms: string;
  payment_method: string | null;
  payment_status: string;
  delivery_status: string;
  status: string;
  discount_percentage: number | null;
  discount_amount: number | null;
  tax_percentage: number | null;
  tax_amount: number | null;
  final_amount: number | null;
  commission_percentage: number | null;
  commission_amount: number | null;
  net_amount: number | null;
  /** "INV-2026-0001": given by the host when the sale is recorded, per farm and year. */
  invoice_number: string | null;
  receipt_number: string | null;
  /** YYYY-MM-DD: the sale date plus the days of its payment terms. */
  due_date?: string | null;
  customer_id?: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
  /** Added by getSalesByFarm: the sold item's name, null when the sale has none. */
  product_name?: string | null;
  [column: string]: unknown;
}

/** What the sales list keeps: blank search and absent statuses keep every sale. */
export interface SalesQuery {
  search: string;
  payment?: string;
  delivery?: string;
  /** The reader's day (YYYY-MM-DD): unpaid sales due before it are overdue. */
  today?: string;
}

/** The sales screen's cards, over every sale of the farm whatever the list keeps. */
export interface SalesSummary {
  /** Sum of the amounts shown. */
  total: number;
  /** Sum of payments recorded (a sale marked paid without payments counts in full). */
  collected: number;
  /** What is still owed: amounts less payments. */
  unpaid: number;
  /** What is owed on sales past their due date. */
  overdue: number;
  count: number;
}

/** A sale as recorded; "livestock" or "general" as crop_cycle_id name no cycle. */
export interface NewSale {
  crop_cycle_id?: string | null;
  inventory_id?: string;
  quantity: number;
  unit: string;
  unit_price: number;
  currency?: string;
  quality_grade: string;
  packaging_type: string;
  sale_date: string;
  delivery_date?: string;
  customer_name: string;
  customer_contact?: string;
  customer_address?: string;
  payment_terms: string;
  payment_method?: string;
  discount_percentage?: number;
  tax_percentage?: number;
  commission_percentage?: number;
  notes?: string;
  /** A customer chosen in the dialog; without one the host links or makes one by name. */
  customer_id?: string;
}

export interface SalePayment {
  amount: number;
  /** YYYY-MM-DD */
  date: string;
  method?: string;
  note?: string;
}

export interface SalePaymentRow {
  id: string;
  sale_id: string;
  amount: number;
  payment_date: string;
  method: string | null;
  note: string | null;
  created_at: string;
}

export type AgeingBucket = "not_due" | "days_1_30" | "days_31_60" | "days_61_90" | "over_90";

export interface UnpaidSaleRow extends SaleRow {
  amount: number;
  paid: number;
  balance: number;
  due_date: string | null;
  days_overdue: number;
  bucket: AgeingBucket;
}

export interface UnpaidSales {
  rows: UnpaidSaleRow[];
  totals: Record<AgeingBucket, number> & { total: number };
}

export interface CustomerRow {
  id: string;
  farm_id: string;
  name: string;
  contact: string | null;
  address: string | null;
  tax_number: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
  /** Added by listCustomers. */
  sale_count?: number;
  invoiced?: number;
  paid?: number;
  balance?: number;
}

export type CustomerInput = Partial<
  Pick<CustomerRow, "id" | "contact" | "address" | "tax_number" | "notes">
> & { name: string };

export interface StatementSale extends SaleRow {
  amount: number;
  paid: number;
  balance: number;
}

export interface CustomerStatement {
  customer: CustomerRow;
  sales: StatementSale[];
  totals: { invoiced: number; paid: number; balance: number };
}

export const salesOperations = {
  createSaleRecord: (farmId: string, sale: NewSale) =>
    call<SaleRow>("createSaleRecord", { farmId, sale }),
  recordSale: (farmId: string, sale: NewSale & { inventory_id: string }) =>
    call<SaleRow>("recordSale", { farmId, sale }),
  updateSaleStatus: (saleId: string, status: string) =>
    call<null>("updateSaleStatus", { saleId, status }),
  updateSalePaymentStatus: (saleId: string, paymentStatus: string) =>
    call<null>("updateSalePaymentStatus", { saleId, paymentStatus }),
  updateSaleDeliveryStatus: (saleId: string, deliveryStatus: string) =>
    call<null>("updateSaleDeliveryStatus", { saleId, deliveryStatus }),
  getSalesByFarm: (farmId: string) => call<SaleRow[]>("getSalesByFarm", { farmId }),
  /** getSalesByFarm's rows a page at a time, with the screen's search and filters. */
  listSalesPage: (farmId: string, query: SalesQuery, offset?: number, limit?: number) =>
    call<ListPage<SaleRow, SalesSummary>>("listSalesPage", { farmId, ...query, offset, limit }),
  /** Stores a payment; the sale comes back with its new payment_status. */
  recordSalePayment: (saleId: string, payment: SalePayment) =>
    call<SaleRow>("recordSalePayment", { saleId, payment }),
  listSalePayments: (saleId: string) => call<SalePaymentRow[]>("listSalePayments", { saleId }),
  listUnpaidSales: (farmId: string, today: string) =>
    call<UnpaidSales>("listUnpaidSales", { farmId, today }),
  listCustomers: (farmId: string, search?: string) =>
    call<CustomerRow[]>("listCustomers", { farmId, search }),
  saveCustomer: (farmId: string, customer: CustomerInput) =>
    call<CustomerRow>("saveCustomer", { farmId, customer }),
  getCustomerStatement: (customerId: string) =>
    call<CustomerStatement>("getCustomerStatement", { customerId }),
};
