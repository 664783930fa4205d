/*
 * Maintains a substring search index over farm records with SQL generated from one rule per kind
 * of record. The rules produce both the statements that fill the index and the triggers on the
 * source tables, so both paths store the same values. A source write changes search_docs, whose
 * own triggers carry the change on to search_fts. Docids run downwards inside a block chosen by
 * kind and by the farm's slot in search_farms, so a lower docid in a block was indexed later.
 * ensure_search_index compares the stored definitions with the generated ones and rebuilds
 * everything when they differ.
 */
#include "schema/search_index.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "core/log.h"

namespace schema {
namespace {

using bridge::Connection;

// The bases lie kSearchKindSpan apart, which sets where each kind's docids start. A new kind also
// needs an entry in kind_rules, or the at() look-ups throw, and it cannot be called "docs", since
// its trigger names would clash with those on search_docs.
constexpr std::array<SearchKind, 10> kKinds{{
    {"stock", "inventory", 1 * kSearchKindSpan},
    {"batch", "harvest_batches", 2 * kSearchKindSpan},
    {"cycle", "crop_cycles", 3 * kSearchKindSpan},
    {"crop_type", "crop_types", 4 * kSearchKindSpan},
    {"sale", "sales", 5 * kSearchKindSpan},
    {"worker", "workers", 6 * kSearchKindSpan},
    {"task", "tasks", 7 * kSearchKindSpan},
    {"animal", "livestocks", 8 * kSearchKindSpan},
    {"equipment", "equipment", 9 * kSearchKindSpan},
    {"expense", "expenses", 10 * kSearchKindSpan},
}};

// How one kind's row is made from its source row, in expressions over `new` (the trigger's row,
// and the source table's alias when the index is filled).
struct KindRule {
  std::string_view farm;                  // the farm; rows without one are not indexed
  std::string_view key;                   // the title the short-query prefix match uses
  std::vector<std::string_view> text;     // what a query is matched against
  std::vector<std::string_view> columns;  // every column the rule reads; a change re-indexes
};

// Where a title has two sources, nullif turns an empty first one into NULL so that coalesce moves
// on: cycle_name '' with name 'North' gives the key 'north'.
const std::map<std::string_view, KindRule>& kind_rules() {
  static const std::map<std::string_view, KindRule> rules{
      {"stock",
       {"new.farm_id",
        "new.product_name",
        {"new.product_name", "new.batch_lot_number", "new.supplier"},
        {"id", "farm_id", "product_name", "batch_lot_number", "supplier"}}},
      {"batch",
       {"(SELECT farm_id FROM crop_cycles WHERE id = new.crop_cycle_id)",
        "new.batch_number",
        {"new.batch_number"},
        {"id", "crop_cycle_id", "batch_number"}}},
      {"cycle",
       {"new.farm_id",
        "coalesce(nullif(new.cycle_name, ''), new.name)",
        {"new.cycle_name", "new.name", "new.variety"},
        {"id", "farm_id", "cycle_name", "name", "variety"}}},
      {"crop_type",
       {"new.farm_id",
        "new.name",
        {"new.name", "new.variety", "new.category"},
        {"id", "farm_id", "name", "variety", "category"}}},
      // The invoice number shown everywhere is "INV-" and the id's first eight characters.
      {"sale",
       {"new.farm_id",
        "new.customer_name",
        {"new.customer_name", "'inv-' || substr(new.id, 1, 8)", "new.invoice_number"},
        {"id", "farm_id", "customer_name", "invoice_number"}}},
      {"worker",
       {"new.farm_id",
        "new.name",
        {"new.name", "new.email", "new.phone", "new.role"},
        {"id", "farm_id", "name", "email", "phone", "role"}}},
      {"task",
       {"new.farm_id",
        "new.title",
        {"new.title", "new.description", "new.category"},
        {"id", "farm_id", "title", "description", "category"}}},
      {"animal",
       {"new.farm_id",
        "coalesce(nullif(new.tag_number, ''), new.name)",
        {"new.tag_number", "new.name", "new.type", "new.breed"},
        {"id", "farm_id", "tag_number", "name", "type", "breed"}}},
      {"equipment",
       {"new.farm_id",
        "new.name",
        {"new.name", "new.serial_number", "new.model", "new.manufacturer"},
        {"id", "farm_id", "name", "serial_number", "model", "manufacturer"}}},
      {"expense",
       {"new.farm_id",
        "new.description",
        {"new.description", "new.vendor", "new.tags"},
        {"id", "farm_id", "description", "vendor", "tags"}}},
  };
  return rules;
}

// is_current compares these texts with what SQLite stores, and SQLite leaves IF NOT EXISTS out of
// the stored text. Adding it here would make each call find a difference and rebuild.
constexpr char kDocsTableSql[] =
    "CREATE TABLE search_docs (docid INTEGER PRIMARY KEY, kind TEXT NOT NULL, record_id TEXT NOT "
    "NULL, farm_id TEXT NOT NULL, title_key TEXT NOT NULL, body TEXT NOT NULL, UNIQUE (kind, "
    "record_id))";
constexpr char kDocsIndexSql[] =
    "CREATE INDEX search_docs_by_key ON search_docs (farm_id, kind, title_key)";
// SQLite numbers the slots itself, starting at 1 in an empty table.
constexpr char kFarmsTableSql[] =
    "CREATE TABLE search_farms (slot INTEGER PRIMARY KEY, farm_id TEXT NOT NULL UNIQUE)";
// With external content, FTS5 keeps only the index and reads body from search_docs by docid, so
// the two tables must change together. Trigram tokens need at least three characters in a query.
constexpr char kFtsTableSql[] =
    "CREATE VIRTUAL TABLE search_fts USING fts5(body, content='search_docs', "
    "content_rowid='docid', tokenize='trigram')";

// The full-text table follows search_docs row for row.
const std::vector<std::pair<std::string, std::string>>& docs_triggers() {
  // FTS5 cannot look up the old text once search_docs has changed, so the 'delete' command must be
  // given exactly the docid and body that were indexed. An update is therefore a delete with the
  // old values followed by an insert with the new ones.
  static const std::vector<std::pair<std::string, std::string>> triggers{
      {"search_docs_insert",
       "CREATE TRIGGER search_docs_insert AFTER INSERT ON search_docs BEGIN "
       "INSERT INTO search_fts (rowid, body) VALUES (new.docid, new.body); END"},
      {"search_docs_delete",
       "CREATE TRIGGER search_docs_delete AFTER DELETE ON search_docs BEGIN "
       "INSERT INTO search_fts (search_fts, rowid, body) VALUES ('delete', old.docid, old.body); "
       "END"},
      {"search_docs_update",
       "CREATE TRIGGER search_docs_update AFTER UPDATE ON search_docs BEGIN "
       "INSERT INTO search_fts (search_fts, rowid, body) VALUES ('delete', old.docid, old.body); "
       "INSERT INTO search_fts (rowid, body) VALUES (new.docid, new.body); END"},
  };
  return triggers;
}

std::string joined(const std::vector<std::string_view>& parts, std::string_view separator,
                   std::string_view before = "", std::string_view after = "") {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out.append(before).append(parts[i]).append(after);
  }
  return out;
}

std::string text_sql(const KindRule& rule) {
  // The coalesce around each part matters because one NULL would make the whole concatenation
  // NULL, and body is NOT NULL. The newline keeps a match from running from one field into the
  // next: name 'Tomato', variety NULL and category 'Fruit' give 'tomato', an empty line and
  // 'fruit'.
  return "lower(" + joined(rule.text, " || char(10) || ", "coalesce(", ", '')") + ")";
}

std::string key_sql(const KindRule& rule) {
  return "lower(coalesce(" + std::string(rule.key) + ", ''))";
}

// Adds the quotes without escaping, so a word must not contain a quote itself; the kind names
// above do not.
std::string quoted(std::string_view word) {
  std::string text(1, '\'');
  text.append(word).push_back('\'');
  return text;
}

// The values of one search_docs row made from `new`, after its docid.
std::string row_values(const SearchKind& kind, const KindRule& rule) {
  // The order must match the column list after docid in both INSERTs, in insert_new_row and
  // fill_sql.
  return quoted(kind.kind) + ", new.id, " + std::string(rule.farm) + ", " + key_sql(rule) + ", " +
         text_sql(rule);
}

// search_docs declares both columns NOT NULL, so a row lacking either is left out here instead of
// making the write to its source table fail.
std::string indexed_condition(const KindRule& rule) {
  return std::string(rule.farm) + " IS NOT NULL AND new.id IS NOT NULL";
}

// The farm's block of the kind, as `top` (one past its last docid), for the row in `new`; farms
// past the last slot are not indexed.
std::string block_of(const SearchKind& kind, const KindRule& rule) {
  // Slot 1 gives a top of base + 2 * kSearchFarmSpan, so its docids run from base +
  // kSearchFarmSpan up to top - 1. For a farm past the last slot this yields no row, so the INSERT
  // selecting from it adds nothing and the source write still goes through.
  return "(SELECT " + std::to_string(kind.base) + " + (slot + 1) * " +
         std::to_string(kSearchFarmSpan) +
         " AS top FROM search_farms WHERE farm_id = " + std::string(rule.farm) + " AND slot < " +
         std::to_string(kSearchFarmSlots) + ") AS block";
}

std::string add_farm(const KindRule& rule) {
  return "INSERT OR IGNORE INTO search_farms (farm_id) SELECT " + std::string(rule.farm) +
         " WHERE " + std::string(rule.farm) + " IS NOT NULL;";
}

std::string insert_new_row(const SearchKind& kind, const KindRule& rule) {
  // The farm must have its slot before block_of reads it. The new docid is one below the lowest in
  // the block: with a top of 2000 and a span of 1000, an empty block gives 1999 and the next row
  // 1998.
  return add_farm(rule) +
         " INSERT INTO search_docs (docid, kind, record_id, farm_id, title_key, body) SELECT "
         "(SELECT coalesce(min(docid), block.top) - 1 FROM search_docs WHERE docid BETWEEN "
         "block.top - " +
         std::to_string(kSearchFarmSpan) + " AND block.top - 1), " + row_values(kind, rule) +
         " FROM " + block_of(kind, rule) + " WHERE " + indexed_condition(rule) + ";";
}

// `row` is "new" or "old", the trigger's name for the row whose id is meant.
std::string delete_row(const SearchKind& kind, std::string_view row) {
  return "DELETE FROM search_docs WHERE kind = " + quoted(kind.kind) +
         " AND record_id = " + std::string(row) + ".id;";
}

std::vector<std::pair<std::string, std::string>> kind_triggers(const SearchKind& kind,
                                                               const KindRule& rule) {
  const std::string prefix = "search_" + std::string(kind.kind);
  const std::string table(kind.table);
  // The insert trigger first clears any entry already held for the id, which would otherwise break
  // UNIQUE (kind, record_id). The update trigger deletes by the old id, so a changed id leaves no
  // stale entry; the re-added row takes the lowest docid of its block. UPDATE OF keeps writes that
  // set none of the rule's columns from touching the index.
  return {
      {prefix + "_insert", "CREATE TRIGGER " + prefix + "_insert AFTER INSERT ON " + table +
                               " BEGIN " + delete_row(kind, "new") + " " +
                               insert_new_row(kind, rule) + " END"},
      {prefix + "_update", "CREATE TRIGGER " + prefix + "_update AFTER UPDATE OF " +
                               joined(rule.columns, ", ") + " ON " + table + " BEGIN " +
                               delete_row(kind, "old") + " " + insert_new_row(kind, rule) + " END"},
      {prefix + "_delete", "CREATE TRIGGER " + prefix + "_delete AFTER DELETE ON " + table +
                               " BEGIN " + delete_row(kind, "old") + " END"},
  };
}

std::vector<std::string> fill_sql(const SearchKind& kind, const KindRule& rule) {
  const std::string table(kind.table);
  // Farms come first because the second statement joins on their slots. Numbering by rowid gives
  // the docids that inserting one by one would: rowids 5, 9 and 12 under a top of 2000 become
  // 1999, 1998 and 1997, and the insert trigger carries on at 1996.
  return {"INSERT OR IGNORE INTO search_farms (farm_id) SELECT DISTINCT " + std::string(rule.farm) +
              " FROM " + table + " AS new WHERE " + std::string(rule.farm) + " IS NOT NULL",
          "INSERT INTO search_docs (docid, kind, record_id, farm_id, title_key, body) SELECT "
          "block.top - row_number() OVER (PARTITION BY block.top ORDER BY new.rowid), " +
              row_values(kind, rule) + " FROM " + table + " AS new JOIN (SELECT farm_id, " +
              std::to_string(kind.base) + " + (slot + 1) * " + std::to_string(kSearchFarmSpan) +
              " AS top FROM search_farms WHERE slot < " + std::to_string(kSearchFarmSlots) +
              ") AS block ON block.farm_id = " + std::string(rule.farm) + " WHERE " +
              indexed_condition(rule)};
}

// `table` is one of this file's constants: PRAGMA takes no parameters.
std::set<std::string> columns_of(Connection& connection, std::string_view table) {
  // A missing table gives no rows and so an empty set, which has_columns reports as false.
  std::set<std::string> names;
  for (const auto& row : connection.select("PRAGMA table_info(" + std::string(table) + ")")) {
    names.insert(row["name"].get<std::string>());
  }
  return names;
}

bool has_columns(Connection& connection, std::string_view table,
                 const std::vector<std::string_view>& wanted) {
  const std::set<std::string> present = columns_of(connection, table);
  for (std::string_view column : wanted) {
    if (!present.count(std::string(column))) return false;
  }
  return true;
}

// The kinds whose tables and columns are there now (a batch also needs crop_cycles for its farm).
std::vector<const SearchKind*> available_kinds(Connection& connection) {
  std::vector<const SearchKind*> kinds;
  for (const SearchKind& kind : kKinds) {
    // A kind is skipped as a whole if one column is missing, since its triggers would make writes
    // to the source table fail. Once the column exists, the expected triggers change and the next
    // ensure_search_index rebuilds with that kind included.
    if (!has_columns(connection, kind.table, kind_rules().at(kind.kind).columns)) continue;
    if (kind.kind == "batch" && !has_columns(connection, "crop_cycles", {"id", "farm_id"})) {
      continue;
    }
    kinds.push_back(&kind);
  }
  return kinds;
}

// Every object of the index, by name, with the SQL SQLite keeps for it.
std::map<std::string, std::string> expected_objects(const std::vector<const SearchKind*>& kinds) {
  std::map<std::string, std::string> objects{{"search_docs", kDocsTableSql},
                                             {"search_docs_by_key", kDocsIndexSql},
                                             {"search_farms", kFarmsTableSql},
                                             {"search_fts", kFtsTableSql}};
  for (const auto& [name, sql] : docs_triggers()) objects.emplace(name, sql);
  for (const SearchKind* kind : kinds) {
    for (auto& [name, sql] : kind_triggers(*kind, kind_rules().at(kind->kind))) {
      objects.emplace(std::move(name), std::move(sql));
    }
  }
  return objects;
}

// The underscore is escaped because LIKE treats a bare one as any character. Matching triggers by
// prefix also finds those of a kind no longer available, while tables are named one by one to
// leave out the shadow tables FTS5 creates for search_fts.
constexpr char kSearchObjectsSql[] =
    "SELECT name, sql FROM sqlite_master WHERE (type = 'trigger' AND name LIKE 'search\\_%' "
    "ESCAPE '\\') OR name IN ('search_docs', 'search_docs_by_key', 'search_farms', 'search_fts')";

// Compares names and SQL text, not the indexed rows. Each part of a rule ends up in its triggers'
// text, so editing one is enough to cause a rebuild.
bool is_current(Connection& connection, const std::map<std::string, std::string>& expected) {
  std::map<std::string, std::string> present;
  for (const auto& row : connection.select(kSearchObjectsSql)) {
    present.emplace(row["name"].get<std::string>(),
                    row["sql"].is_string() ? row["sql"].get<std::string>() : "");
  }
  return present == expected;
}

void run(Connection& connection, const std::string& sql) { connection.exec_script(sql); }

void rebuild(Connection& connection, const std::vector<const SearchKind*>& kinds) {
  bridge::Transaction transaction(connection);
  // Dropping search_docs would not remove the triggers on the source tables, and those would then
  // fail each write that fires them.
  for (const auto& row : connection.select(
           "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'search\\_%' "
           "ESCAPE '\\'")) {
    run(connection, "DROP TRIGGER \"" + row["name"].get<std::string>() + "\"");
  }
  run(connection, "DROP TABLE IF EXISTS search_fts");
  run(connection, "DROP TABLE IF EXISTS search_docs");
  run(connection, "DROP TABLE IF EXISTS search_farms");
  run(connection, kDocsTableSql);
  run(connection, kDocsIndexSql);
  run(connection, kFarmsTableSql);
  run(connection, kFtsTableSql);
  for (const SearchKind* kind : kinds) {
    // No triggers exist yet, so these rows reach search_fts only through the 'rebuild' command
    // below.
    for (const std::string& sql : fill_sql(*kind, kind_rules().at(kind->kind)))
      run(connection, sql);
  }
  // One pass over the filled rows is far quicker than a trigger per row.
  run(connection, "INSERT INTO search_fts (search_fts) VALUES ('rebuild')");
  // Created after 'rebuild', which has already indexed the filled rows; from here on each change
  // to search_docs is passed on singly.
  for (const auto& [name, sql] : docs_triggers()) run(connection, sql);
  for (const SearchKind* kind : kinds) {
    for (const auto& [name, sql] : kind_triggers(*kind, kind_rules().at(kind->kind))) {
      run(connection, sql);
    }
  }
  // Reached only when tables, rows and triggers are all in place.
  transaction.commit();
}

}  // namespace

std::span<const SearchKind> search_kinds() { return kKinds; }

// With no kind available it still creates the empty index tables, so they exist to be queried.
void ensure_search_index(Connection& connection) {
  const std::vector<const SearchKind*> kinds = available_kinds(connection);
  if (is_current(connection, expected_objects(kinds))) return;
  logging::debug("Building the search index");
  rebuild(connection, kinds);
}

}  // namespace schema
