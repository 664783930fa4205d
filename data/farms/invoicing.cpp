/*
 * Reads and saves the single invoicing record of a farm, with defaults standing in until a row is
 * stored. A save first checks the submitted fields, then the signed-in account's right to edit the
 * farm, and then, inside one transaction, overlays the changes on the current record, writes the
 * full row and reads it back. Reading and saving share one read helper, so both see the same
 * defaults.
 */
#include "data/farms/invoicing.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/access/session.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/farms/farms.h"
#include "data/farms/settings.h"
#include "schema/invoice_numbers.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The order must match the columns between farm_id and updated_at in kSaveSql, because the save
// binds its values by walking this array: business_name becomes $2 and footer_note $10.
constexpr std::array<std::string_view, 9> kFields{
    "business_name", "address",         "phone",          "email",
    "tax_number",    "payment_details", "invoice_prefix", "default_payment_terms",
    "footer_note"};

constexpr std::string_view kTerms[] = {"immediate", "net_7", "net_15", "net_30", "net_60"};

constexpr char kSelectSql[] = "SELECT * FROM farm_invoicing WHERE farm_id = $1";
constexpr char kSaveSql[] =
    "INSERT INTO farm_invoicing (farm_id, business_name, address, phone, email, "
    "tax_number, payment_details, invoice_prefix, default_payment_terms, footer_note, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
    "ON CONFLICT (farm_id) DO UPDATE SET business_name = excluded.business_name, "
    "address = excluded.address, phone = excluded.phone, email = excluded.email, "
    "tax_number = excluded.tax_number, payment_details = excluded.payment_details, "
    "invoice_prefix = excluded.invoice_prefix, "
    "default_payment_terms = excluded.default_payment_terms, footer_note = excluded.footer_note, "
    "updated_at = excluded.updated_at";

// Long enough for any address; short enough that a number stays readable.
constexpr std::size_t kMaxPrefix = 12;

// Each field is set to null first so that its key is present, then the prefix and terms are
// overwritten. Nothing is stored here; the farm gets its row at the first save.
ordered_json defaults(const std::string& farm_id) {
  ordered_json record{{"farm_id", farm_id}};
  for (std::string_view field : kFields) record[std::string(field)] = nullptr;
  record["invoice_prefix"] = schema::kDefaultInvoicePrefix;
  record["default_payment_terms"] = "immediate";
  record["updated_at"] = nullptr;
  return record;
}

ordered_json read_on(bridge::Connection& db, const std::string& farm_id) {
  ordered_json stored = api::first_or_null(db.select(kSelectSql, json::array({farm_id})));
  return stored.is_null() ? defaults(farm_id) : stored;
}

void check_changes(const json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("invalid invoicing: expected an object");
  api::refuse_unknown_fields(changes, kFields, "invoicing");
  for (const auto& [field, value] : changes.items()) {
    checks::check_value({field, checks::Kind::kText}, value);
  }
  // Omitted terms reach this check as null, since a partial record need not name them.
  checks::check_value({"default_payment_terms", checks::Kind::kText, kTerms},
                      changes.value("default_payment_terms", json(nullptr)));
  // An omitted prefix skips the check. A length of 12 passes and 13 is refused; "FARM-24" passes,
  // while "A/24" is refused for its slash.
  const auto prefix = api::text_field(changes, "invoice_prefix");
  if (prefix &&
      (prefix->size() > kMaxPrefix || prefix->find_first_of(" \t\r\n/\\") != std::string::npos)) {
    throw std::invalid_argument("Invoice prefix: up to 12 characters, without spaces or slashes");
  }
}

}  // namespace

ordered_json get_farm_invoicing(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return read_on(*lease, farm_id);
}

ordered_json save_farm_invoicing(DatabaseService& service, const std::string& farm_id,
                                 const json& changes) {
  check_changes(changes);
  // `db` refers to the connection held by `lease`, so the lease must outlive both it and the
  // transaction. Declared first, it is destroyed last.
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  const auto user = signed_in_user_id(db);
  if (!user || !can_edit_farm(db, *user, farm_id)) {
    throw std::runtime_error(kNoFarmSettingsPermission);
  }
  bridge::Transaction transaction(db);
  // The upsert rewrites each invoicing column, so the full current record is the starting point;
  // otherwise the fields that `changes` omits would be lost.
  ordered_json record = read_on(db, farm_id);
  for (const auto& [field, value] : changes.items()) {
    // For example, phone sent as "" is stored as null, but invoice_prefix sent as "" stays "", and
    // a null prefix is turned into "" as well.
    const bool blank = value.is_null() || (value.is_string() && value.get<std::string>().empty());
    // The prefix may be emptied on purpose; other blank fields are left out of the invoice.
    record[field] = blank && field != "invoice_prefix" ? json(nullptr) : value;
    if (field == "invoice_prefix" && value.is_null()) record[field] = "";
  }
  if (record["default_payment_terms"].is_null()) record["default_payment_terms"] = "immediate";
  record["updated_at"] = DatabaseService::now_iso();
  json values = json::array({farm_id});
  for (std::string_view field : kFields) values.push_back(json(record[std::string(field)]));
  values.push_back(json(record["updated_at"]));
  db.execute(kSaveSql, values);
  // Read back before the commit, so the caller gets the row as the database holds it.
  ordered_json saved = read_on(db, farm_id);
  transaction.commit();
  return saved;
}

}  // namespace data
