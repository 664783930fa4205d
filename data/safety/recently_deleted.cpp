#include "data/safety/recently_deleted.h"

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/errors.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/database_service.h"
#include "data/safety/foreign_keys.h"
#include "data/stored_json.h"
#include "schema/deleted_records_table.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kEntryNotFound[] = "Deleted record not found";

constexpr char kListSql[] =
    "SELECT d.id, d.kind, d.label, d.record_id, d.deleted_at, "
    "COALESCE(NULLIF(u.full_name, ''), u.email) AS deleted_by, d.counts_json "
    "FROM deleted_records d LEFT JOIN users u ON u.id = d.deleted_by "
    "WHERE d.farm_id = $1 AND d.deleted_at >= strftime('%Y-%m-%dT%H:%M:%fZ', 'now', $2) "
    "ORDER BY d.deleted_at DESC, d.rowid DESC";
constexpr char kEntrySql[] =
    "SELECT kind, record_id, label, rows_json, links_json, deleted_at FROM deleted_records "
    "WHERE id = $1";
constexpr char kDropEntrySql[] = "DELETE FROM deleted_records WHERE id = $1";

std::string keep_period() { return schema::kDeletedRecordsKeep; }

// How a refusal names a table's record.
std::string record_words(const std::string& table) {
  static const std::map<std::string, std::string> kWords = {{"farms", "farm"},
                                                            {"crop_types", "crop type"},
                                                            {"crop_cycles", "crop cycle"},
                                                            {"inventory", "stock item"},
                                                            {"harvest_batches", "harvest batch"},
                                                            {"livestocks", "animal"},
                                                            {"processing", "processing run"},
                                                            {"users", "account"}};
  if (const auto found = kWords.find(table); found != kWords.end()) return found->second;
  std::string words = table;
  for (char& c : words) c = c == '_' ? ' ' : c;
  if (words.size() > 1 && words.back() == 's') words.pop_back();
  return words;
}

std::string refusal(const std::string& label, const std::string& reason) {
  return "Cannot restore \"" + label + "\": " + reason;
}

// "UNIQUE constraint failed: t.a, t.b" -> "a, b", leaving out farm_id (every such key has it).
std::string unique_columns(const std::string& message) {
  const auto start = message.find("UNIQUE constraint failed: ");
  if (start == std::string::npos) return "";
  std::string rest = message.substr(start + 26);
  std::string out;
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t end = rest.find(", ", pos);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(pos, end - pos);
    if (const auto dot = part.find('.'); dot != std::string::npos) part = part.substr(dot + 1);
    if (part != "farm_id") out += (out.empty() ? "" : ", ") + part;
    pos = end + 2;
  }
  return out;
}

std::string lookup_key(const std::string& table, const std::string& column, const json& value) {
  return table + '\x1f' + column + '\x1f' + value.dump();
}

bool row_exists(bridge::Connection& db, const std::string& table, const std::string& column,
                const json& value) {
  return !db.select(
                "SELECT 1 FROM " + sql_name(table) + " WHERE " + sql_name(column) + " = $1 LIMIT 1",
                json::array({value}))
              .empty();
}

// Binds each value as the storage class it was read with: numbers bind as REAL otherwise, which
// would turn a whole number in a text column into "5.0".
void insert_row(bridge::Connection& db, const std::string& table,
                const std::vector<std::string>& columns, const ordered_json& row) {
  std::string names;
  std::string slots;
  json values = json::array();
  for (const std::string& column : columns) {
    const auto value = row.find(column);
    if (value == row.end()) continue;  // added since the delete: its default applies
    std::string slot = "$";
    slot += std::to_string(values.size() + 1);
    names += (names.empty() ? "" : ", ") + sql_name(column);
    slots += slots.empty() ? "" : ", ";
    if (value->is_number_integer()) {
      slots += "CAST(" + slot + " AS INTEGER)";
      values.push_back(value->dump());
    } else if (value->is_array()) {
      slots += slot;
      std::vector<std::uint8_t> bytes;
      for (const auto& byte : *value) bytes.push_back(byte.get<std::uint8_t>());
      values.push_back(json::binary(std::move(bytes)));
    } else {
      slots += slot;
      values.push_back(json(*value));
    }
  }
  db.execute("INSERT INTO " + sql_name(table) + " (" + names + ") VALUES (" + slots + ")", values);
}

}  // namespace

ordered_json list_deleted_records(DatabaseService& service, const std::string& farm_id) {
  auto db = service.readDatabase();
  ordered_json entries = db->select(kListSql, json::array({farm_id, keep_period()}));
  for (auto& entry : entries) {
    const auto counts =
        parse_stored_json(entry["counts_json"].is_string() ? entry["counts_json"].get<std::string>()
                                                           : std::string("{}"));
    entry.erase("counts_json");
    entry["counts"] = counts && counts->is_object() ? *counts : ordered_json::object();
  }
  return entries;
}

ordered_json restore_deleted_record(DatabaseService& service, const std::string& entry_id) {
  auto db = service.getDatabase();
  const ordered_json entry = api::first_or_null(db->select(kEntrySql, json::array({entry_id})));
  if (entry.is_null()) throw std::runtime_error(kEntryNotFound);
  const std::string label = entry["label"].get<std::string>();
  const auto rows = parse_stored_json(entry["rows_json"].get<std::string>());
  const auto links = parse_stored_json(entry["links_json"].get<std::string>());
  if (!rows || !rows->is_array() || !links || !links->is_array()) {
    throw std::runtime_error(refusal(label, "the kept copy is unreadable"));
  }

  bridge::Transaction transaction(*db);
  // Rows that refer to each other in both directions go back in one go; the keys are still
  // checked, at commit.
  db->execute("PRAGMA defer_foreign_keys = ON");
  const RecordSchema schema = record_schema(*db);
  const std::set<std::string> tables(schema.tables.begin(), schema.tables.end());
  std::set<std::string> kept;
  for (const auto& item : *rows) {
    for (const auto& [column, value] : item["row"].items()) {
      kept.insert(lookup_key(item["table"], column, value));
    }
  }

  for (const auto& item : *rows) {
    const std::string table = item["table"];
    if (!tables.contains(table)) {
      throw std::runtime_error(refusal(label, "its " + record_words(table) + " table is gone"));
    }
    ordered_json row = item["row"];
    for (const ForeignKey& key : schema.keys) {
      if (key.table != table) continue;
      const auto value = row.find(key.column);
      if (value == row.end() || value->is_null()) continue;
      if (kept.contains(lookup_key(key.parent_table, key.parent_column, *value)) ||
          row_exists(*db, key.parent_table, key.parent_column, *value)) {
        continue;
      }
      // A link the schema would empty on its own stays empty; a parent the row cannot live
      // without must be back first.
      if (key.on_delete == "SET NULL") {
        *value = nullptr;
        continue;
      }
      throw std::runtime_error(refusal(
          label, "the " + record_words(key.parent_table) + " it belongs to has been deleted"));
    }
    try {
      insert_row(*db, table, table_columns(*db, table), row);
    } catch (const bridge::DatabaseError& e) {
      const std::string columns = unique_columns(e.what());
      if (columns.empty()) throw;
      throw std::runtime_error(
          refusal(label, "another " + record_words(table) + " now has the same " + columns));
    }
  }

  for (const auto& link : *links) {
    const std::string table = link["table"];
    const std::string key = link["key"];
    const std::string column = link["column"];
    if (!tables.contains(table) ||
        !row_exists(*db, link["parent"], link["parent_column"], link["value"]))
      continue;
    // Only a row still there with the link still empty: a link set since is the person's choice.
    std::string sql = "UPDATE " + sql_name(table) + " SET " + sql_name(column) + " = $1";
    json values = json::array({link["value"], link["id"]});
    if (link.contains("updated_at")) {
      sql += ", updated_at = CASE WHEN updated_at = $3 THEN $4 ELSE updated_at END";
      values.push_back(json(entry["deleted_at"]));
      values.push_back(json(link["updated_at"]));
    }
    sql += " WHERE " + sql_name(key) + " = $2 AND " + sql_name(column) + " IS NULL";
    db->execute(sql, values);
  }

  db->execute(kDropEntrySql, json::array({entry_id}));
  try {
    transaction.commit();
  } catch (const bridge::DatabaseError&) {
    throw std::runtime_error(refusal(label, "a record it refers to no longer exists"));
  }
  return {{"kind", entry["kind"]}, {"record_id", entry["record_id"]}};
}

}  // namespace data
