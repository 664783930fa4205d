import { describe, expect, it } from "vitest";
import type { SaleRow } from "@/lib/db";
import { estimatedTotal, invoiceNumber, money, saleAmount } from "./sale-rules";

const sale = (fields: Partial<SaleRow>): SaleRow =>
  ({
    id: "3f2a9c1e-0000-4000-8000-000000000000",
    invoice_number: null,
    customer_name: "Ama Mensah",
    notes: null,
    product_name: "Yam",
    payment_status: "pending",
    delivery_status: "pending",
    total_value: 0,
    discount_amount: 0,
    tax_amount: 0,
    final_amount: 0,
    ...fields,
  }) as SaleRow;

describe("sale rules", () => {
  it("derives the invoice number unless one is stored", () => {
    expect(invoiceNumber(sale({}))).toBe("INV-3F2A9C1E");
    expect(invoiceNumber(sale({ invoice_number: "A-17" }))).toBe("A-17");
  });

  it("shows subtotal - discount + tax when the final amount is 0 or missing", () => {
    expect(saleAmount(sale({ final_amount: 258.75, total_value: 1 }))).toBe(258.75);
    expect(
      saleAmount(sale({ final_amount: 0, total_value: 100, discount_amount: 10, tax_amount: 4.5 })),
    ).toBe(94.5);
    expect(saleAmount(sale({ final_amount: null, total_value: 250, discount_amount: 250 }))).toBe(
      0,
    );
  });

  it("estimates the total from the form and formats money with the code", () => {
    expect(estimatedTotal("10", "25", "10", "15")).toBe(258.75);
    expect(estimatedTotal("10", "25", "x", "")).toBe(250);
    expect(money(1234.5, "GHS")).toBe("GHS 1,234.50");
    expect(money(0.1235, "CUSTOM:XYZ")).toBe("XYZ 0.12");
    expect(money(1234567.891, "CUSTOM:KES")).toBe("KES 1,234,567.89");
  });
});
