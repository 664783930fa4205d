/*
 * Records what a delete is about to remove, so that it can be put back. Starting at one row, a
 * walk over the foreign keys collects the rows that cascade and the links that will be emptied,
 * and the result is stored as JSON in one deleted_records entry. The walk only reads, so it has to
 * run before the delete, in the same transaction; delete_kept does both in that order, while
 * callers with a delete of their own use keep_deleted.
 */
#include "data/safety/deleted_records.h"

#include <deque>
#include <map>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "core/random.h"
#include "data/access/session.h"
#include "data/database_service.h"
#include "data/record_update.h"
#include "data/safety/foreign_keys.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The ten values are bound by position in keep_deleted, so the column order here and the array
// there must change together.
constexpr char kInsertEntrySql[] =
    "INSERT INTO deleted_records (id, farm_id, kind, record_id, label, rows_json, links_json, "
    "counts_json, deleted_by, deleted_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";

// The first of these a row has names it in the list; every kind of record has one.
constexpr const char* kLabelColumns[] = {"cycle_name",  "product_name", "name", "title",
                                         "description", "tag_number",   "type"};

// Missing, null, non-text and empty columns are passed over: a row with name "" and title "Fence"
// is labelled "Fence". Without a match the label is empty.
std::string label_of(const ordered_json& row) {
  for (const char* column : kLabelColumns) {
    const auto found = row.find(column);
    if (found != row.end() && found->is_string() && !found->get<std::string>().empty()) {
      return found->get<std::string>();
    }
  }
  return "";
}

// Stored text never holds invalid UTF-8 in practice; should it, the delete still goes through.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A lookup still to be made: the rows of `table` whose `column` equals `value`.
struct Pending {
  std::string table;
  std::string column;
  json value;
};

// Breadth-first walk along the foreign keys, for a single run; the results are left in rows, links
// and counts.
class Walk {
 public:
  Walk(bridge::Connection& db, std::span<const EmptiedLink> emptied) : db_(db) {
    RecordSchema schema = record_schema(db);
    keys_ = std::move(schema.keys);
    for (const EmptiedLink& link : emptied) {
      bool found = false;
      for (ForeignKey& key : keys_) {
        if (key.table == link.table && key.column == link.column) {
          // Changes only this walk's copy of the key: the operation empties the link itself, so
          // its rows must be kept as links even if the schema would cascade to them.
          key.on_delete = "SET NULL";
          found = true;
        }
      }
      if (!found) {
        // A link with no foreign key in the schema is added as one, so follow() treats both alike.
        keys_.push_back({std::string(link.table), std::string(link.column),
                         std::string(link.parent_table), std::string(link.parent_column),
                         "SET NULL"});
      }
    }
  }

  // Rows first as found, so a parent always comes before the rows that cascade from it.
  void run(const std::string& table, const std::string& id) {
    std::deque<Pending> pending{{table, key_of(table), id}};
    while (!pending.empty()) {
      Pending next = std::move(pending.front());
      pending.pop_front();
      const std::string key = key_of(next.table);
      // SELECT * leaves out an implicit rowid, so it is named explicitly for row[key] to find it.
      const std::string sql = "SELECT " + std::string(key == "rowid" ? "rowid AS rowid, " : "") +
                              "* FROM " + sql_name(next.table) + " WHERE " + sql_name(next.column) +
                              " = $1";
      for (auto& row : db_.select(sql, json::array({next.value}))) {
        // Skips a row already reached by another path, which also ends the walk when keys form a
        // cycle. The key value is compared as JSON, so 1 and "1" stay distinct.
        if (!seen_.insert(next.table + '\x1f' + row[key].dump()).second) continue;
        // Must come before the row is moved into `rows` below.
        follow(next.table, row, pending);
        // The first row is the deleted record itself and is not counted: a record with 3 cascading
        // sales gives {"sales": 3}.
        if (!rows.empty()) ++counts[next.table];
        rows.push_back({{"table", next.table}, {"key", key}, {"row", std::move(row)}});
      }
    }
    // A link held by a row that goes too comes back with that row.
    json kept = json::array();
    // Filtered only after the walk, because a row can turn out to cascade after its link was
    // noted.
    for (auto& link : links) {
      if (!seen_.contains(link["table"].get<std::string>() + '\x1f' + link["id"].dump())) {
        kept.push_back(std::move(link));
      }
    }
    links = std::move(kept);
    if (!links.empty()) counts["links"] = static_cast<int>(links.size());
  }

  json rows = json::array();
  json links = json::array();
  std::map<std::string, int> counts;

 private:
  // Looks up each table's key column once and remembers it, as the walk can return to a table many
  // times.
  const std::string& key_of(const std::string& table) {
    auto found = key_columns_.find(table);
    if (found == key_columns_.end()) {
      found = key_columns_.emplace(table, key_column(db_, table)).first;
    }
    return found->second;
  }

  bool has_updated_at(const std::string& table) {
    auto found = stamped_.find(table);
    if (found == stamped_.end()) {
      bool stamped = false;
      for (const auto& column : table_columns(db_, table)) stamped |= column == "updated_at";
      found = stamped_.emplace(table, stamped).first;
    }
    return found->second;
  }

  void follow(const std::string& table, const ordered_json& row, std::deque<Pending>& pending) {
    for (const ForeignKey& key : keys_) {
      if (key.parent_table != table) continue;
      const auto value = row.find(key.parent_column);
      // A null parent value is referenced by no row, so there is nothing to follow.
      if (value == row.end() || value->is_null()) continue;
      // Cascading rows are queued and followed in turn, while emptied links are read at once and
      // go no further, since their rows stay. Keys with another delete action are ignored.
      if (key.on_delete == "CASCADE") {
        pending.push_back({key.table, key.column, *value});
      } else if (key.on_delete == "SET NULL") {
        empty_links(key, *value);
      }
    }
  }

  // Notes each row that points at `value` while the link is still set, with its current updated_at
  // if the table has that column.
  void empty_links(const ForeignKey& key, const json& value) {
    const std::string id = key_of(key.table);
    const bool stamped = has_updated_at(key.table);
    const std::string sql = "SELECT " +
                            std::string(id == "rowid" ? "rowid AS rowid" : sql_name(id)) +
                            (stamped ? ", updated_at" : "") + " FROM " + sql_name(key.table) +
                            " WHERE " + sql_name(key.column) + " = $1";
    for (const auto& row : db_.select(sql, json::array({value}))) {
      json link = {{"table", key.table},
                   {"key", id},
                   {"id", row[id]},
                   {"column", key.column},
                   {"value", value},
                   {"parent", key.parent_table},
                   {"parent_column", key.parent_column}};
      if (stamped) link["updated_at"] = row["updated_at"];
      links.push_back(std::move(link));
    }
  }

  bridge::Connection& db_;
  std::vector<ForeignKey> keys_;
  std::map<std::string, std::string> key_columns_;
  std::map<std::string, bool> stamped_;
  std::set<std::string> seen_;
};

}  // namespace

std::string keep_deleted(bridge::Connection& db, std::string_view kind, std::string_view table,
                         const std::string& id, const std::string& now,
                         std::span<const EmptiedLink> emptied) {
  Walk walk(db, emptied);
  walk.run(std::string(table), id);
  // No row has this id, so return before anything is written; delete_kept turns the empty text
  // into its not-found error.
  if (walk.rows.empty()) return "";
  const json& root = walk.rows.front()["row"];
  // A record without a text farm_id is filed under its own id.
  std::string farm_id = id;
  if (const auto farm = root.find("farm_id"); farm != root.end() && farm->is_string()) {
    farm_id = farm->get<std::string>();
  }
  // Starts as an object so that a record with nothing attached stores {} and not null.
  json counts = json::object();
  for (const auto& [name, count] : walk.counts) counts[name] = count;
  const auto user_id = signed_in_user_id(db);
  const std::string entry_id = core::random_uuid_v4();
  db.execute(kInsertEntrySql, json::array({entry_id, farm_id, std::string(kind), id, label_of(root),
                                           dump(walk.rows), dump(walk.links), dump(counts),
                                           user_id ? json(*user_id) : json(nullptr), now}));
  return entry_id;
}

std::string delete_kept(bridge::Connection& db, std::string_view kind, std::string_view table,
                        const std::string& id, std::string_view not_found) {
  bridge::Transaction transaction(db);
  // Keeps before deleting, as the walk could no longer find the rows afterwards. The commit is
  // reached only if both steps succeed.
  const std::string entry_id = keep_deleted(db, kind, table, id, DatabaseService::now_iso());
  if (entry_id.empty()) throw std::runtime_error(std::string(not_found));
  delete_record(db, table, id, not_found);
  transaction.commit();
  return entry_id;
}

std::span<const EmptiedLink> links_emptied_by(std::string_view kind) {
  // Static, because the returned span only points at the array and must stay valid after the call.
  static constexpr EmptiedLink kCropCycle[] = {
      {"sales", "crop_cycle_id", "crop_cycles"},
      {"inventory", "crop_cycle_id", "crop_cycles"},
      {"inventory", "harvest_batch_id", "harvest_batches"}};
  if (kind == "crop_cycle") return kCropCycle;
  return {};
}

}  // namespace data
