/*
 * Lists a farm's kept delete entries and puts one of them back. A restore loads the entry, parses
 * its stored rows and links, and has EntryCheck hold them against the live schema before a
 * transaction is opened. Inside the transaction it inserts the rows, refills the emptied links,
 * drops the entry and commits, in that order, and every refusal leaves by exception before the
 * commit has succeeded. Table and column names from an entry reach SQL through sql_name, and
 * values are bound as parameters.
 */
#include "data/safety/recently_deleted.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/errors.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/database_service.h"
#include "data/safety/deleted_records.h"
#include "data/safety/foreign_keys.h"
#include "data/stored_json.h"
#include "schema/deleted_records_table.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kEntryNotFound[] = "Deleted record not found";

// $2 is a date modifier that moves 'now' back to the start of the keep period. The LEFT JOIN keeps
// entries whose account no longer exists, with a null deleted_by, and an empty full_name falls
// back to the email. The rowid orders entries deleted at the same instant.
constexpr char kListSql[] =
    "SELECT d.id, d.kind, d.label, d.record_id, d.deleted_at, "
    "COALESCE(NULLIF(u.full_name, ''), u.email) AS deleted_by, d.counts_json "
    "FROM deleted_records d LEFT JOIN users u ON u.id = d.deleted_by "
    "WHERE d.farm_id = $1 AND d.deleted_at >= strftime('%Y-%m-%dT%H:%M:%fZ', 'now', $2) "
    "ORDER BY d.deleted_at DESC, d.rowid DESC";
constexpr char kEntrySql[] =
    "SELECT farm_id, kind, record_id, label, rows_json, links_json, deleted_at "
    "FROM deleted_records WHERE id = $1";

// The table each kind of entry starts from (deleted_records.h: the delete operations' kinds).
const std::map<std::string, std::string>& kind_tables() {
  // The kind is not always the table's name in the singular: "stock_item" starts from inventory
  // and "animal" from livestocks. A kind without a line here is refused by EntryCheck.
  static const std::map<std::string, std::string> kTables = {
      {"expense", "expenses"},    {"worker", "workers"},         {"task", "tasks"},
      {"equipment", "equipment"}, {"crop_cycle", "crop_cycles"}, {"stock_item", "inventory"},
      {"animal", "livestocks"},
  };
  return kTables;
}

// Rows an entry never writes, whatever it holds: accounts, who may use a farm, and farms.
bool never_restored(const std::string& table) {
  // The same list ends the cascade walk in cascade_tables, keeps farm_of from climbing into these
  // tables, and bars links from or to them in check_link.
  return table == "users" || table == "farm_permissions" || table == "farms" ||
         table == "deleted_records";
}

constexpr char kAltered[] = "the kept copy does not match what such a delete keeps";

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
  // Tables outside the map get a general rule: underscores become spaces and one final "s" is
  // dropped, so "crop_notes" would read "crop note".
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
  // 26 is the length of the searched prefix, including its final space. With "t.farm_id, t.email"
  // left, the loop skips the first part and returns "email". If farm_id is the only column the
  // result is empty, which the caller treats like an error that is not about uniqueness.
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
  // The separator keeps neighbouring names from running together, and dump() keeps types apart:
  // the number 5 gives 5, while the text "5" keeps its quotes.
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
  // The loop goes over the live table's columns, not the entry's, so a kept value whose column has
  // since been dropped is left out and no column name is taken from the entry.
  for (const std::string& column : columns) {
    const auto value = row.find(column);
    if (value == row.end()) continue;  // added since the delete: its default applies
    std::string slot = "$";
    // Slots are numbered by the values pushed so far. If the second of three columns is skipped,
    // the third still gets $2, matching its place in the array.
    slot += std::to_string(values.size() + 1);
    names += (names.empty() ? "" : ", ") + sql_name(column);
    slots += slots.empty() ? "" : ", ";
    // A whole number travels as text and is cast back in its slot: 5 is bound as "5" and written
    // through CAST($1 AS INTEGER). This also keeps large 64-bit integers exact, which a REAL could
    // not.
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

// What an entry of this kind may hold: the tables its delete cascades into from its own table.
std::set<std::string> cascade_tables(const RecordSchema& schema, const std::string& root) {
  std::set<std::string> tables{root};
  bool grew = true;
  // Passes repeat until one adds nothing, because a grandchild's key may come before its parent's
  // key in the list. If c cascades from b and b from the root, a pass that meets c first adds only
  // b, and the next adds c. Insertion succeeds once per table, so tables that refer to each other
  // cannot loop for ever.
  while (grew) {
    grew = false;
    for (const ForeignKey& key : schema.keys) {
      if (key.on_delete == "CASCADE" && tables.contains(key.parent_table) &&
          !never_restored(key.table) && tables.insert(key.table).second) {
        grew = true;
      }
    }
  }
  return tables;
}

bool has_column(bridge::Connection& db, const std::string& table, const std::string& column) {
  for (const auto& name : table_columns(db, table)) {
    if (name == column) return true;
  }
  return false;
}

// Checks a stored entry before anything is written: it must hold what a delete of its kind keeps,
// every row of the entry's own farm, and links that only fill emptied keys of that farm's rows
// with the restored records. An entry altered in an imported file is refused whole.
class EntryCheck {
 public:
  // Holds references to the schema, rows and links, so these must outlive the checker. The kind
  // decides the root table and through it which tables the entry may contain. The constructor can
  // already refuse, so callers need to guard it as well as run().
  EntryCheck(bridge::Connection& db, const RecordSchema& schema, const ordered_json& entry,
             const ordered_json& rows, const ordered_json& links)
      : db_(db), schema_(schema), rows_(rows), links_(links) {
    const auto kind = kind_tables().find(
        entry["kind"].is_string() ? entry["kind"].get<std::string>() : std::string());
    if (kind == kind_tables().end() || !entry["farm_id"].is_string() ||
        !entry["record_id"].is_string()) {
      fail();
    }
    root_ = kind->second;
    kind_ = kind->first;
    farm_id_ = entry["farm_id"].get<std::string>();
    record_id_ = entry["record_id"].get<std::string>();
    allowed_ = cascade_tables(schema, root_);
  }

  // The first loop checks each item's shape and fills kept_. The farm and link checks that follow
  // look rows up in kept_, so they must not start before it is complete.
  void run() {
    if (rows_.empty()) fail();
    for (const auto& item : rows_) {
      if (!item.is_object() || !item.contains("table") || !item["table"].is_string() ||
          !item.contains("row") || !item["row"].is_object()) {
        fail();
      }
      const std::string table = item["table"];
      if (!allowed_.contains(table)) fail();
      for (const auto& [column, value] : item["row"].items()) {
        // Every column is indexed, not only the id, since a foreign key may refer to another
        // column of its parent. The pointers lead into rows_, which is not changed while the check
        // runs.
        kept_[table + '\x1f' + column + '\x1f' + value.dump()] = &item["row"];
      }
    }
    // The entry's own record comes first, with its id.
    const auto& first = rows_.front();
    const auto id = first["row"].find("id");
    if (first["table"] != root_ || id == first["row"].end() || *id != record_id_) fail();
    for (const auto& item : rows_) {
      // A row whose farm cannot be worked out yields nullopt, which is unequal to any farm id, so
      // it is refused like a row of another farm.
      if (farm_of(item["table"], item["row"], 0) != farm_id_) fail();
    }
    for (const auto& link : links_) check_link(link);
  }

 private:
  [[noreturn]] static void fail() { throw std::runtime_error(kAltered); }

  const ordered_json* kept_row(const std::string& table, const std::string& column,
                               const ordered_json& value) const {
    const auto found = kept_.find(table + '\x1f' + column + '\x1f' + value.dump());
    return found == kept_.end() ? nullptr : found->second;
  }

  // The farm a row belongs to: its farm_id, or its parent's through a key (kept rows first).
  std::optional<std::string> farm_of(const std::string& table, const ordered_json& row, int depth) {
    // Rows can refer to each other in a circle, so the climb gives up beyond depth 8 and reports
    // no farm.
    if (depth > 8) return std::nullopt;
    // Where the table has a farm_id column, that column alone decides. A missing or non-text value
    // gives no farm instead of falling through to the parents.
    if (has_column(db_, table, "farm_id")) {
      const auto farm = row.find("farm_id");
      if (farm == row.end() || !farm->is_string()) return std::nullopt;
      return farm->get<std::string>();
    }
    for (const ForeignKey& key : schema_.keys) {
      // A key to an account or another never-restored table is passed over, so it cannot settle
      // which farm the row belongs to.
      if (key.table != table || never_restored(key.parent_table)) continue;
      const auto value = row.find(key.column);
      if (value == row.end() || value->is_null()) continue;
      // The parent may have been deleted together with this row, in which case it exists only in
      // the entry. If a parent leads to no farm, the next key is tried, and the first key that
      // gives one settles it.
      if (const ordered_json* parent = kept_row(key.parent_table, key.parent_column, *value)) {
        if (auto farm = farm_of(key.parent_table, *parent, depth + 1)) return farm;
        continue;
      }
      const auto parent =
          api::first_or_null(db_.select("SELECT * FROM " + sql_name(key.parent_table) + " WHERE " +
                                            sql_name(key.parent_column) + " = $1 LIMIT 1",
                                        json::array({json(*value)})));
      if (parent.is_object()) {
        if (auto farm = farm_of(key.parent_table, parent, depth + 1)) return farm;
      }
    }
    return std::nullopt;
  }

  void check_link(const ordered_json& link) {
    for (const char* field : {"table", "key", "column", "parent", "parent_column"}) {
      if (!link.is_object() || !link.contains(field) || !link[field].is_string()) fail();
    }
    if (!link.contains("id") || !link.contains("value")) fail();
    const std::string table = link["table"];
    const std::string column = link["column"];
    const std::string parent = link["parent"];
    const std::string parent_column = link["parent_column"];
    if (never_restored(table) || never_restored(parent)) fail();
    // Only a real key of the schema, pointing at a record the entry brings back.
    const bool real_key = std::any_of(schema_.keys.begin(), schema_.keys.end(), [&](const auto& k) {
      return k.table == table && k.column == column && k.parent_table == parent &&
             k.parent_column == parent_column;
    });
    // Some links need not be declared as foreign keys. Those that links_emptied_by lists for this
    // kind are accepted beside the schema's own, but all four names must match.
    const bool own_link = std::ranges::any_of(links_emptied_by(kind_), [&](const EmptiedLink& own) {
      return table == own.table && column == own.column && parent == own.parent_table &&
             parent_column == own.parent_column;
    });
    if ((!real_key && !own_link) || !kept_row(parent, parent_column, link["value"])) fail();
    // The key name ends up in the WHERE clause of the later UPDATE, so it has to be the column
    // that identifies one row of that table.
    if (link["key"] != key_column(db_, table)) fail();
    // The row it fills must be one of the entry's farm.
    const auto row = api::first_or_null(db_.select("SELECT * FROM " + sql_name(table) + " WHERE " +
                                                       sql_name(link["key"].get<std::string>()) +
                                                       " = $1 LIMIT 1",
                                                   json::array({json(link["id"])})));
    // A row that has since disappeared is no reason to refuse: the later UPDATE then simply
    // matches nothing.
    if (row.is_object() && farm_of(table, row, 0) != farm_id_) fail();
  }

  bridge::Connection& db_;
  const RecordSchema& schema_;
  const ordered_json& rows_;
  const ordered_json& links_;
  std::string root_;
  std::string kind_;
  std::string farm_id_;
  std::string record_id_;
  std::set<std::string> allowed_;
  std::map<std::string, const ordered_json*> kept_;
};

}  // namespace

ordered_json list_deleted_records(DatabaseService& service, const std::string& farm_id) {
  auto db = service.readDatabase();
  ordered_json entries = db->select(kListSql, json::array({farm_id, keep_period()}));
  for (auto& entry : entries) {
    // Counts that are missing, not text, unparsable or not an object become an empty object, so
    // one bad entry does not stop the whole list.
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
  // Both texts must parse to arrays, because the check and the loops below iterate over them as
  // lists.
  if (!rows || !rows->is_array() || !links || !links->is_array()) {
    throw std::runtime_error(refusal(label, "the kept copy is unreadable"));
  }

  const RecordSchema schema = record_schema(*db);
  try {
    // Refusals from the check arrive as runtime_error and keep their own reason. JSON type errors
    // derive from std::exception but not from runtime_error, so the second handler gives them the
    // general reason.
    EntryCheck(*db, schema, entry, *rows, *links).run();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(refusal(label, e.what()));
  } catch (const std::exception&) {
    throw std::runtime_error(refusal(label, kAltered));
  }

  bridge::Transaction transaction(*db);
  // Rows that refer to each other in both directions go back in one go; the keys are still
  // checked, at commit.
  db->execute("PRAGMA defer_foreign_keys = ON");
  const std::set<std::string> tables(schema.tables.begin(), schema.tables.end());
  // Records every value the entry will bring back, so that a row whose parent comes later in the
  // list, or refers back to it, is not taken for an orphan.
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
    // A copy, because links to lost parents are emptied in it while the parsed entry stays as it
    // was.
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
      // Any action other than SET NULL ends here. Leaving it to the deferred check would also
      // fail, but only at commit, where the missing parent can no longer be named.
      throw std::runtime_error(refusal(
          label, "the " + record_words(key.parent_table) + " it belongs to has been deleted"));
    }
    try {
      insert_row(*db, table, table_columns(*db, table), row);
    } catch (const bridge::DatabaseError& e) {
      const std::string columns = unique_columns(e.what());
      // Empty means the error was not a clash on a nameable column, so the database's own error is
      // passed on unchanged.
      if (columns.empty()) throw;
      throw std::runtime_error(
          refusal(label, "another " + record_words(table) + " now has the same " + columns));
    }
  }

  // Links come after all rows because the record they point to must be back by now. A link whose
  // table or target is absent is skipped without failing the restore.
  for (const auto& link : *links) {
    const std::string table = link["table"];
    const std::string key = link["key"];
    const std::string column = link["column"];
    if (!tables.contains(table) ||
        !row_exists(*db, link["parent"], link["parent_column"], link["value"]))
      continue;
    // Only a row still there with the link still empty: a link set since is the person's choice.
    std::string sql = "UPDATE " + sql_name(table) + " SET " + sql_name(column) + " = $1";
    // $1 is the value to fill in and $2 the id of the row that gets it. $3 and $4 are added only
    // when the link kept an updated_at, so the array must grow together with the SQL.
    json values = json::array({link["value"], link["id"]});
    if (link.contains("updated_at")) {
      // The old updated_at returns only if the row still carries the entry's deleted_at, meaning
      // nothing has stamped it since the delete. A row edited later keeps its newer time.
      sql += ", updated_at = CASE WHEN updated_at = $3 THEN $4 ELSE updated_at END";
      values.push_back(json(entry["deleted_at"]));
      values.push_back(json(link["updated_at"]));
    }
    sql += " WHERE " + sql_name(key) + " = $2 AND " + sql_name(column) + " IS NULL";
    db->execute(sql, values);
  }

  // Dropped in the same transaction as the inserts, so an entry cannot be gone without its rows
  // being back, nor stay behind to be restored twice.
  db->execute(kDropEntrySql, json::array({entry_id}));
  try {
    // With the keys deferred, a reference that is still broken shows up only here.
    transaction.commit();
  } catch (const bridge::DatabaseError&) {
    throw std::runtime_error(refusal(label, "a record it refers to no longer exists"));
  }
  return {{"kind", entry["kind"]}, {"record_id", entry["record_id"]}};
}

}  // namespace data
