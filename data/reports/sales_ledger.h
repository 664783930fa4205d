// Every sale of a period with its invoice number, customer, amounts and statuses, as a ledger a
// lender or an accountant reads.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// {rows: [{id, invoiceNumber, saleDate, dueDate, customerName, product, quantity, unit, subtotal,
//  discount, tax, amount, commission, net, paid, balance, paymentStatus, deliveryStatus,
//  status}] (oldest first, cancelled ones included), totals: {count, amount, paid, balance}
//  (cancelled ones left out), currency}, read in one snapshot. Throws as get_profit_and_loss.
nlohmann::ordered_json get_sales_ledger(DatabaseService& service, const std::string& farm_id,
                                        const std::string& from, const std::string& to);

}  // namespace data
