// Invoice numbers: "<prefix>-<year>-<NNNN>", counted per farm and calendar year of the sale. The
// counter only grows, so a deleted sale's number is never handed out again.
#pragma once

#include <string>

namespace bridge {
class Connection;
}

namespace schema {

inline constexpr char kDefaultInvoicePrefix[] = "INV";

// The next free number for a sale of `farm_id` dated `sale_date` (YYYY-MM-DD; another form counts
// in the current UTC year), with the prefix from the farm's invoicing details. Moves the farm's
// counter; call inside the transaction that stores the sale.
std::string assign_invoice_number(bridge::Connection& connection, const std::string& farm_id,
                                  const std::string& sale_date);

// The number as printed: an empty prefix leaves "<year>-<NNNN>".
std::string format_invoice_number(const std::string& prefix, int year, long long sequence);

}  // namespace schema
