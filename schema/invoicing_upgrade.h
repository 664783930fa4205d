// The invoicing tables and columns: farm invoicing details, invoice counters, payments against a
// sale, customers, and each sale's due date, customer and stored invoice number.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

class UpgradeProgress;

// Idempotent and all or nothing. Numbers every sale that has no invoice number in sale-date order
// (counting the sales numbered in `progress`), gives each sale its due date from its payment terms,
// and, when the customers table is first made, one customer per distinct name and contact of a
// farm's sales. Throws on a database error.
void apply_invoicing_upgrade(bridge::Connection& connection, UpgradeProgress* progress = nullptr);

}  // namespace schema
