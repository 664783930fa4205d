/*
 * Rebuilds the sales table under a temporary name so that crop_cycle_id takes NULL, editing the
 * definition text SQLite stores. A probe of the live column decides first, so a second call
 * changes nothing. The definition, the dependent SQL and the column names are all read before the
 * first write, because dropping the old table takes them away.
 */
#include "schema/sale_cycle_optional.h"

#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/connection.h"

namespace schema {
namespace {

using bridge::Connection;

constexpr char kRebuiltSalesTable[] = "sales_rebuilt";

constexpr char kSalesDefinitionSql[] =
    "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'sales'";
// Indexes SQLite makes itself for UNIQUE or PRIMARY KEY have no sql; they come back with the table
// definition.
constexpr char kSalesDependentsSql[] =
    "SELECT sql FROM sqlite_master WHERE tbl_name = 'sales' AND type IN ('index', 'trigger') "
    "AND sql IS NOT NULL ORDER BY rowid";

// The stored CREATE TABLE under the new name and without crop_cycle_id's NOT NULL.
std::string rebuilt_sales_definition(const std::string& definition) {
  static const std::regex kHead(R"(^CREATE TABLE\s+("sales"|`sales`|\[sales\]|sales)\s*\()",
                                std::regex::icase);
  static const std::regex kNotNull(R"((\bcrop_cycle_id\s+TEXT)\s+NOT\s+NULL\b)", std::regex::icase);
  std::smatch head;
  if (!std::regex_search(definition, head, kHead)) {
    throw std::runtime_error("unexpected sales table definition");
  }
  std::string body = head.suffix().str();
  // Exactly one match is required: with none, the copy would silently keep its NOT NULL.
  const auto matches = std::distance(std::sregex_iterator(body.begin(), body.end(), kNotNull),
                                     std::sregex_iterator());
  if (matches != 1) throw std::runtime_error("unexpected crop_cycle_id definition in sales");
  // kHead consumed the opening parenthesis, so it is added again. "crop_cycle_id TEXT NOT NULL
  // DEFAULT ''" becomes "crop_cycle_id TEXT DEFAULT ''".
  return std::string("CREATE TABLE ") + kRebuiltSalesTable + " (" +
         std::regex_replace(body, kNotNull, "$1");
}

}  // namespace

bool sale_crop_cycle_required(Connection& connection) {
  for (const auto& row : connection.select("PRAGMA table_info(sales)")) {
    if (row["name"] == "crop_cycle_id") return row["notnull"] == 1;
  }
  // Without the table or the column there is nothing to relax.
  return false;
}

void make_sale_crop_cycle_optional(Connection& connection) {
  if (!sale_crop_cycle_required(connection)) return;
  const auto definition = connection.select(kSalesDefinitionSql);
  const std::string create_sql =
      rebuilt_sales_definition(definition.at(0)["sql"].get<std::string>());
  std::vector<std::string> dependents;
  for (const auto& row : connection.select(kSalesDependentsSql)) dependents.push_back(row["sql"]);
  std::string columns;
  for (const auto& row : connection.select("PRAGMA table_info(sales)")) {
    // Each name brings its own leading comma because the list follows rowid in both halves of the
    // copy.
    columns += ", \"" + row["name"].get<std::string>() + "\"";
  }
  connection.exec_script(create_sql);
  connection.exec_script(std::string("INSERT INTO ") + kRebuiltSalesTable + " (rowid" + columns +
                         ") SELECT rowid" + columns + " FROM sales");
  connection.exec_script("DROP TABLE sales");
  connection.exec_script(std::string("ALTER TABLE ") + kRebuiltSalesTable + " RENAME TO sales");
  // Their SQL names sales, so they can only be recreated after the rename.
  for (const std::string& sql : dependents) connection.exec_script(sql);
}

}  // namespace schema
