#include "schema/schema_steps.h"

#include "bridge/connection.h"
#include "schema/account_safety_upgrade.h"
#include "schema/alerts_upgrade.h"
#include "schema/change_log.h"
#include "schema/cost_links_upgrade.h"
#include "schema/deleted_records_table.h"
#include "schema/invoicing_upgrade.h"
#include "schema/list_indexes.h"
#include "schema/sale_cycle_optional.h"
#include "schema/search_index.h"
#include "schema/table_probe.h"

namespace schema {
namespace {

// The purge every start makes reads only the entries past the keep period.
constexpr char kDeletedRecordsByTimeSql[] =
    "CREATE INDEX IF NOT EXISTS idx_deleted_records_deleted_at ON deleted_records (deleted_at)";

// The runtime upgrades' back-fills run every open; through these they find the rows still empty
// (none, once filled) instead of reading every movement, sale and stock item.
constexpr char kUnfilledRowsSql[] =
    "CREATE INDEX IF NOT EXISTS idx_inventory_repackaged_unset ON inventory (id) "
    "WHERE is_repackaged IS NULL;\n"
    "CREATE INDEX IF NOT EXISTS idx_inventory_movements_unit_unset ON inventory_movements (id) "
    "WHERE movement_unit_type IS NULL;\n"
    "CREATE INDEX IF NOT EXISTS idx_sales_unit_unset ON sales (id) WHERE sale_unit_type IS NULL;\n";

// Sign-in and sign-up compare e-mails trimmed and without case; the expression is the one the
// account look-up writes, so the planner finds the index.
constexpr char kNormalisedEmailSql[] =
    "CREATE INDEX IF NOT EXISTS idx_users_email_normalised "
    "ON users (lower(trim(email, ' ' || char(9, 10, 13))))";

void sales_without_crop_cycle(bridge::Connection& connection, UpgradeProgress&) {
  make_sale_crop_cycle_optional(connection);
}

void account_safety(bridge::Connection& connection, UpgradeProgress&) {
  add_account_safety_columns(connection);
}

void invoicing(bridge::Connection& connection, UpgradeProgress& progress) {
  apply_invoicing_upgrade(connection, &progress);
}

void cost_links(bridge::Connection& connection, UpgradeProgress&) { add_cost_links(connection); }

void change_log(bridge::Connection& connection, UpgradeProgress&) { ensure_change_log(connection); }

void search(bridge::Connection& connection, UpgradeProgress&) { ensure_search_index(connection); }

// Crops picked again and again (tomatoes, peppers): their harvest leaves the cycle open.
void harvested_several_times(bridge::Connection& connection, UpgradeProgress&) {
  if (has_column(connection, "crop_types", "harvested_several_times")) return;
  connection.exec_script(
      "ALTER TABLE crop_types ADD COLUMN harvested_several_times INTEGER NOT NULL DEFAULT 0");
}

// The order is history: later steps rely on earlier ones (the change log's triggers come after
// every step that fills in rows, so filling them in is not logged as the signed-in account's
// changes; the search index comes last, so no fill-in re-indexes row by row).
const SchemaStep kSteps[] = {
    {21,
     "sales may have no crop cycle (sales rebuilt without the NOT NULL)",
     {},
     sales_without_crop_cycle,
     "make_sale_crop_cycle_optional 1",
     true},
    {22,
     "account safety: users.must_change_password and users.recovery_code_hash",
     {},
     account_safety,
     "add_account_safety_columns 1"},
    {23, "recently deleted records: deleted_records and its farm index", kCreateDeletedRecordsSql},
    {24, "alerts: alert_dismissals, alert_settings and the indexes alerts read",
     kCreateAlertTablesSql},
    {25,
     "invoicing: farm_invoicing, invoice_counters, sale_payments, customers, sales.due_date and "
     "sales.customer_id; numbers, due dates and customers of older sales",
     {},
     invoicing,
     "apply_invoicing_upgrade 1"},
    {26,
     "cost links: expenses.crop_cycle_id, livestock_id and livestock_type with their indexes",
     {},
     cost_links,
     "add_cost_links 1"},
    {27,
     "change log: change_log and its triggers on tasks, inventory and sales",
     {},
     change_log,
     "ensure_change_log 1"},
    {28, "list indexes: each per-farm list and history in the order it is shown",
     kCreateListIndexesSql},
    {29,
     "search index: search_docs, search_farms, search_fts and their triggers",
     {},
     search,
     "ensure_search_index 1"},
    {30, "recently deleted records by time, for the purge every start makes",
     kDeletedRecordsByTimeSql},
    {31, "rows the runtime upgrades still have to fill in, for their back-fill every start makes",
     kUnfilledRowsSql},
    {32,
     "crop types harvested several times: crop_types.harvested_several_times",
     {},
     harvested_several_times,
     "add_harvested_several_times 1"},
    {33, "accounts by their e-mail trimmed and without case", kNormalisedEmailSql},
};

}  // namespace

std::span<const SchemaStep> schema_steps() { return kSteps; }

}  // namespace schema
