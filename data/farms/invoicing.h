// A farm's invoicing details: who the seller is on its invoices (name, address, phone, e-mail,
// tax number, how to pay), the invoice number prefix, default payment terms and a footer note.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The farm's details; a farm that has saved none gets the defaults (prefix "INV", terms
// "immediate", everything else null).
nlohmann::ordered_json get_farm_invoicing(DatabaseService& service, const std::string& farm_id);

// Overlays `changes` (a partial record of the fields above; empty text clears a field, a cleared
// prefix numbers invoices without one) on the farm's details and returns them. Needs the signed-in
// account to own or manage the farm. Unknown fields and terms outside the set are refused.
nlohmann::ordered_json save_farm_invoicing(DatabaseService& service, const std::string& farm_id,
                                           const nlohmann::json& changes);

}  // namespace data
