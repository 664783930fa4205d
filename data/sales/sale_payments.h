// Payments against a sale: each one stored with its amount, day, method and note; the sale's
// payment status follows from their sum (pending, partial, paid).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// Stores `payment` ({amount, date, method?, note?}) and moves the sale's payment status; returns
// the sale row with its new status. Refuses an amount that is not above 0, a date that is not a
// real day, and more than the balance due; on any refusal nothing is stored.
nlohmann::ordered_json record_sale_payment(DatabaseService& service, const std::string& sale_id,
                                           const nlohmann::json& payment);

// The sale's payments, oldest first (by day, then as recorded).
nlohmann::ordered_json list_sale_payments(DatabaseService& service, const std::string& sale_id);

}  // namespace data
