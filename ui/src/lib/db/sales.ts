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
  invoice_number: string | null;
  receipt_number: string | null;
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
}

/** The sales screen's cards, over every sale of the farm whatever the list keeps. */
export interface SalesSummary {
  /** Sum of the amounts shown. */
  total: number;
  /** Sum over "paid" sales. */
  collected: number;
  /** Sum over every other sale. */
  unpaid: number;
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
};
