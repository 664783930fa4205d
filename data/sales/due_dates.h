// When a sale falls due: its payment terms as days of credit after the sale date.
#pragma once

#include <optional>
#include <string>

namespace data {

// Days of credit for a payment term: immediate 0, net_7 7, net_15 15, net_30 30, net_60 60; any
// other term is due on the day of the sale.
int payment_term_days(const std::string& payment_terms);

// The due date (YYYY-MM-DD) of a sale made on `sale_date` under `payment_terms`, or nullopt when
// the sale date is not a real calendar date.
std::optional<std::string> due_date_for(const std::string& sale_date,
                                        const std::string& payment_terms);

}  // namespace data
