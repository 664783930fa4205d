// What a sale is worth and how much of it is paid, as SQL over a row of `sales` (aliased
// "sales"), so the list's cards, the unpaid view and the customer statement count alike.
#pragma once

#include <string>

namespace data {

// The amount the screen shows: a final amount that is a number other than 0, else
// subtotal - discount + tax (text in the final amount reads as 0).
const std::string& sale_amount_sql();

// The sum of the sale's payments; a sale with none counts as fully paid when its status says
// "paid" (sales marked paid before payments were recorded) and as unpaid otherwise.
const std::string& sale_paid_sql();

// A balance below half a cent is settled.
inline constexpr double kMoneyTolerance = 0.005;

}  // namespace data
