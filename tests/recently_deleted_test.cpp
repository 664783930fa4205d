// "Recently deleted" on a real database: every delete keeps what it removes and empties, and a
// restore gives back the very rows (ids, values, links, search entries); a restore that would
// leave a row without its parent is refused whole; entries go after thirty days.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/crops/crop_cycles.h"
#include "data/crops/crop_records.h"
#include "data/crops/crop_types.h"
#include "data/crops/harvest_batches.h"
#include "data/farms/farms.h"
#include "data/safety/recently_deleted.h"
#include "data/sales/sales.h"
#include "schema/upgrade.h"
#include "schema/upgrade_progress.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Deletes records through the data operations, restores them from the entry each delete leaves,
// and checks the database row by row. The fixture builds one farm with a crop cycle, its harvest,
// stock and sale, plus a few records that nothing here is linked to, and keeps their ids for the
// tests. Tests that restore take a picture of the rows with everything(), run the step under test
// and compare a second picture with the first. The picture must come after any setup edit, or that
// edit shows up as a difference. The last test rewrites the stored entry itself and expects each
// altered form to change no row.
struct Db : testing_support::DataApiDb {
  Db() {
    farm = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
    // The cycle's parent row. RestoreWithoutItsParentIsRefusedWhole removes it once the cycle is
    // deleted, so that the restore has nothing to attach the cycle to.
    const ordered_json crop_type = data::create_crop_type(service, farm,
                                                          {{"name", "Tomatoes"},
                                                           {"variety", "Roma"},
                                                           {"category", "vegetables"},
                                                           {"yield_unit", "kg"},
                                                           {"area_unit", "acres"}});
    ordered_json cycle = data::start_crop_cycle(service, crop_type, farm,
                                                {{"cycle_name", "Tomatoes - 2025 Spring"},
                                                 {"planting_date", "2025-03-01"},
                                                 {"area_planted", 2.5},
                                                 {"area_unit", "acres"}},
                                                json::array());
    cycle_id = cycle["id"];
    // Changes only this JSON copy, which is handed to the crop record and harvest calls below; the
    // stored cycle is not touched by this line.
    cycle["name"] = "Tomatoes";
    // Two records on different days give the cycle's delete its "crop_records" count of 2.
    for (const char* day : {"2025-04-01", "2025-05-01"}) {
      data::create_crop_record(service, cycle, "irrigation", day,
                               {{"irrigation_method", "drip"}, {"duration_minutes", 30}},
                               std::nullopt);
    }
    data::harvest_crop_cycle(service, cycle_id, "2025-06-10", 110);
    // Gives the cycle its dependents: one harvest batch, one repackaging record and a stock item.
    // At 5 kg a bag, 110 kg makes 22 bags, so the sale of 8 packages below stays within what was
    // packed.
    const ordered_json processed =
        call("processHarvest",
             {{"farmId", farm},
              {"cycle", cycle},
              {"harvest",
               {{"quantity", 110},
                {"unit", "kg"},
                {"quality_grade", "good"},
                {"harvest_date", "2025-06-10"}}},
              {"productName", "Tomatoes (Roma)"},
              {"classification", "finished_goods"},
              {"salesChannels", json::array()},
              {"unitCost", 4},
              {"repackaging",
               {{"package_size", 5}, {"package_unit", "kg"}, {"packaging_type", "bags"}}}});
    item_id = processed["inventoryItem"]["id"];
    data::NewSale sale;
    // The sale points at both the stock item and the cycle. Deleting either one empties a link
    // here instead of removing the sale, which is what the "links" counts in the tests rest on.
    sale.inventory_id = item_id;
    sale.crop_cycle_id = cycle_id;
    sale.quantity = 8;
    sale.unit_price = 9;
    sale.unit = "packages";
    sale.quality_grade = "standard";
    sale.packaging_type = "bags";
    sale.sale_date = "2025-06-12";
    sale.customer_name = "Kofi Grocers";
    sale.payment_terms = "immediate";
    sale_id = data::record_sale(service, farm, sale)["id"];

    // From here on the records stand alone: no other row in the fixture refers to them, so their
    // deletes are expected to report no counts.
    worker = call("createWorker", {{"farmId", farm},
                                   {"name", "Abena Owusu"},
                                   {"role", "Supervisor"},
                                   {"joinDate", "2024-02-01"}})["id"];
    task = call("createTask", {{"farmId", farm}, {"task", {{"title", "Repair pump"}}}})["id"];
    animal = call("createLivestock",
                  {{"farmId", farm},
                   {"animal", {{"type", "cattle"}, {"name", "Bessie"}, {"weight", 410.5}}}})["id"];
    equipment =
        call("createEquipment",
             {{"farmId", farm}, {"equipment", {{"name", "Tractor"}, {"type", "tractor"}}}})["id"];
    expense = call("createExpense", {{"farmId", farm},
                                     {"expense",
                                      {{"description", "Diesel"},
                                       {"category", "fuel"},
                                       {"amount", 120},
                                       {"date", "2025-12-12"}}}})["id"];
  }

  // Every record table's rows (in key order, whatever their rowid) and the search entries
  // without their docids, which are derived. The change log only grows: a delete and its restore
  // are two more changes.
  std::map<std::string, std::vector<std::string>> everything() {
    // Keyed by table name, so a failed comparison shows which table differs. The queries have no
    // ORDER BY; the sorts below make the result independent of the order in which SQLite returns
    // the rows.
    std::map<std::string, std::vector<std::string>> tables;
    for (const auto& table :
         select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                "AND name NOT LIKE 'search_%' AND name NOT IN ('deleted_records', 'change_log')")) {
      // Indexing creates the key even when the table has no rows, so an emptied table is still
      // compared, as an empty list. References into a std::map stay valid as later tables are
      // added.
      auto& rows = tables[table["name"]];
      for (const auto& row : select("SELECT * FROM \"" + table["name"].get<std::string>() + "\"")) {
        rows.push_back(row.dump());
      }
      // A restored row is inserted anew and may come back at another place in the scan. Sorting
      // the dumped text leaves only differences in content.
      std::sort(rows.begin(), rows.end());
    }
    // The parentheses keep this key apart from the real table names. The search tables are skipped
    // by the query above, and their entries are added here by chosen columns, so a restore that
    // forgot to index a record again would still be noticed.
    auto& search = tables["(search)"];
    for (const auto& row :
         select("SELECT kind, record_id, farm_id, title_key, body FROM search_docs")) {
      search.push_back(row.dump());
    }
    std::sort(search.begin(), search.end());
    return tables;
  }

  std::string farm, cycle_id, item_id, sale_id, worker, task, animal, equipment, expense;
};

TEST(RecentlyDeleted, EveryDeleteComesBackAsItWas) {
  Db db;
  struct Case {
    const char* operation;
    const char* id_arg;
    std::string id;
    const char* kind;
    const char* label;
    std::map<std::string, int> counts;  // what goes with it and the links it empties
    const char* gone_sql;               // a row of what went with it, gone until the restore
  };
  // The cycle's 3 links fit the stock's crop_cycle_id and harvest_batch_id and the sale's
  // crop_cycle_id; the stock item's single link is the sale's inventory_id. An empty map means
  // that the entry must list no counts at all, since a count of zero would be an extra key and
  // fail the comparison. The gone_sql queries need no WHERE because the fixture holds one cycle
  // and one stock item.
  const std::vector<Case> cases = {
      {"deleteCropCycle",
       "cycleId",
       db.cycle_id,
       "crop_cycle",
       "Tomatoes - 2025 Spring",
       {{"crop_records", 2}, {"harvest_batches", 1}, {"repackaging", 1}, {"links", 3}},
       "SELECT 1 FROM crop_records"},
      {"deleteInventoryItem",
       "itemId",
       db.item_id,
       "stock_item",
       "Tomatoes (Roma)",
       {{"inventory_movements", 2}, {"links", 1}},
       "SELECT 1 FROM inventory_movements"},
      {"deleteLivestock", "animalId", db.animal, "animal", "Bessie", {}, nullptr},
      {"deleteWorker", "workerId", db.worker, "worker", "Abena Owusu", {}, nullptr},
      {"deleteTask", "taskId", db.task, "task", "Repair pump", {}, nullptr},
      {"deleteEquipment", "equipmentId", db.equipment, "equipment", "Tractor", {}, nullptr},
      {"deleteExpense", "expenseId", db.expense, "expense", "Diesel", {}, nullptr},
  };
  // The cases share one database, so each must end exactly where it began: the stock item's
  // counts, for example, are right only if the cycle's restore has put its links back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    const auto before = db.everything();
    const ordered_json deleted = db.call(c.operation, {{c.id_arg, c.id}});
    ASSERT_TRUE(deleted["deletedEntryId"].is_string());
    // Shows that the picture can see this delete. Without it, the equality after the restore would
    // also hold for an operation that did nothing.
    EXPECT_NE(db.everything(), before);
    if (c.gone_sql) {
      EXPECT_TRUE(db.select(c.gone_sql).empty());
    }

    const ordered_json list = db.call("listDeletedRecords", {{"farmId", db.farm}});
    // Exactly one entry also proves that the previous case's restore used up its own. ASSERT stops
    // here because list[0] on a const JSON array is not bounds-checked.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], deleted["deletedEntryId"]);
    EXPECT_EQ(list[0]["kind"], c.kind);
    EXPECT_EQ(list[0]["label"], c.label);
    EXPECT_EQ(list[0]["record_id"], c.id);
    std::map<std::string, int> counts;
    // Copied into a plain map so that the comparison ignores the order of the keys in the answer.
    for (const auto& [name, count] : list[0]["counts"].items()) counts[name] = count;
    EXPECT_EQ(counts, c.counts);

    const ordered_json restored =
        db.call("restoreDeletedRecord", {{"entryId", deleted["deletedEntryId"]}});
    EXPECT_EQ(restored["kind"], c.kind);
    EXPECT_EQ(db.everything(), before);
    EXPECT_TRUE(db.call("listDeletedRecords", {{"farmId", db.farm}}).empty());
  }
}

TEST(RecentlyDeleted, RestoreWithoutItsParentIsRefusedWhole) {
  Db db;
  const std::string entry =
      db.call("deleteCropCycle", {{"cycleId", db.cycle_id}})["deletedEntryId"];
  // Nothing deletes a crop type today; a future delete (or an import) may.
  db.execute("DELETE FROM crop_types");
  // Taken after the crop type is gone, so the comparison further down measures the refused restore
  // alone and not this setup.
  const auto before = db.everything();
  const ipc::Reply refused =
      db.dispatcher.dispatch("plugin:data|restoreDeletedRecord", {{"entryId", entry}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error,
            "Cannot restore \"Tomatoes - 2025 Spring\": the crop type it belongs to has been "
            "deleted");
  // The cycle carries records, a batch and a repackaging row with it. Equality here means that
  // none of them was left behind by a restore that stopped halfway.
  EXPECT_EQ(db.everything(), before);
  // A refused restore keeps its entry, so the user can try again once the cause is removed.
  EXPECT_EQ(db.call("listDeletedRecords", {{"farmId", db.farm}}).size(), 1u);

  const ipc::Reply unknown =
      db.dispatcher.dispatch("plugin:data|restoreDeletedRecord", {{"entryId", "nope"}});
  EXPECT_EQ(unknown.error, "Deleted record not found");
}

TEST(RecentlyDeleted, RestoreRefusesAValueTakenSinceAndKeepsTheLinksSetSince) {
  Db db;
  // A unique name for workers stands for any unique key a table has or gains.
  db.execute("CREATE UNIQUE INDEX one_name ON workers(farm_id, name)");
  // The delete has to come first: the index would refuse a second worker of that name on this farm
  // while the first is still there.
  const std::string entry = db.call("deleteWorker", {{"workerId", db.worker}})["deletedEntryId"];
  db.call("createWorker", {{"farmId", db.farm},
                           {"name", "Abena Owusu"},
                           {"role", "Picker"},
                           {"joinDate", "2025-01-01"}});
  // Includes the new worker, who must survive the refused restore unchanged.
  const auto before = db.everything();
  const ipc::Reply refused =
      db.dispatcher.dispatch("plugin:data|restoreDeletedRecord", {{"entryId", entry}});
  EXPECT_EQ(refused.error, "Cannot restore \"Abena Owusu\": another worker now has the same name");
  EXPECT_EQ(db.everything(), before);

  // The sale was linked to another item after the delete: the restore leaves that choice alone.
  const std::string item_entry =
      db.call("deleteInventoryItem", {{"itemId", db.item_id}})["deletedEntryId"];
  const std::string other = db.call("createInventoryItem", {{"farmId", db.farm},
                                                            {"item",
                                                             {{"product_name", "Other"},
                                                              {"product_type", "finished_goods"},
                                                              {"unit", "kg"},
                                                              {"quantity", 1}}}})["id"];
  db.execute("UPDATE sales SET inventory_id = $1", json::array({other}));
  db.call("restoreDeletedRecord", {{"entryId", item_entry}});
  EXPECT_EQ(db.select("SELECT inventory_id FROM sales")[0]["inventory_id"], other);
  // Only the link is left alone; the deleted item itself must still come back, as one row.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM inventory WHERE id = $1",
                      json::array({db.item_id}))[0]["n"],
            1);
}

TEST(RecentlyDeleted, EntriesGoAfterThirtyDays) {
  Db db;
  // Two kinds of record give two entries, which are then aged to either side of the thirty-day
  // limit.
  const std::string kept = db.call("deleteTask", {{"taskId", db.task}})["deletedEntryId"];
  const std::string old = db.call("deleteWorker", {{"workerId", db.worker}})["deletedEntryId"];
  // Counts back from the current time with an SQLite date modifier, so the result does not depend
  // on the day the test runs. 29 days is inside the limit and 31 is outside, with a day to spare
  // on both sides.
  db.execute(
      "UPDATE deleted_records SET deleted_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now', $2) "
      "WHERE id = $1",
      json::array({kept, "-29 days"}));
  db.execute(
      "UPDATE deleted_records SET deleted_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now', $2) "
      "WHERE id = $1",
      json::array({old, "-31 days"}));
  // Listed until the next start, then purged.
  ASSERT_EQ(db.call("listDeletedRecords", {{"farmId", db.farm}}).size(), 1u);
  {
    // Running the schema upgrade stands for a start of the program, since that is where old
    // entries are purged. The block gives the lease back before the rows are read again.
    auto lease = db.service.getDatabase();
    schema::UpgradeProgress progress;
    schema::upgrade_schema(*lease, progress);
  }
  const ordered_json rows = db.select("SELECT id FROM deleted_records");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], kept);
}

}  // namespace

namespace {

// An entry altered in an imported file is checked before anything is written: it may hold only
// what a delete of its kind keeps, every row of its own farm, and never accounts, permissions or
// farms. (One such entry once made a farm's MANAGER the OWNER of another farm.)
TEST(RecentlyDeleted, AnAlteredEntryIsRefusedWhole) {
  Db db;
  db.add_user("mallory");
  const std::string other =
      data::create_farm(db.service, "mallory", "Other", std::nullopt, std::nullopt).id;
  // The CASE has no ELSE, so every user but alice gets a NULL token. That leaves mallory with an
  // empty column, the kind of place a restored link would fill, for the link check near the end.
  db.execute("UPDATE users SET token = CASE WHEN id = 'alice' THEN 'session' END");
  const std::string entry =
      db.call("deleteExpense", {{"expenseId", db.expense}})["deletedEntryId"].get<std::string>();
  const ordered_json stored =
      db.select("SELECT rows_json, links_json FROM deleted_records WHERE id = $1", {entry})[0];
  // Both columns are kept as they were stored: the rows are the base for each altered form, and
  // rows and links are written back unchanged at the end.
  const json rows = json::parse(stored["rows_json"].get<std::string>());
  const json links = json::parse(stored["links_json"].get<std::string>());
  ASSERT_FALSE(rows.empty());

  // Works on a copy and appends to the genuine rows, so the added row is the only thing wrong with
  // the entry.
  auto with_row = [&](const char* table, json row) {
    json changed = rows;
    changed.push_back({{"table", table}, {"key", "id"}, {"row", std::move(row)}});
    return changed;
  };
  // The same expense with one field changed: here it claims the other farm, and in the next copy
  // its id no longer matches the record that the entry was made for.
  json moved = rows;
  moved[0]["row"]["farm_id"] = other;
  json renamed = rows;
  renamed[0]["row"]["id"] = "another-id";
  const std::pair<const char*, json> altered_rows[] = {
      {"a permission", with_row("farm_permissions", {{"id", "p-x"},
                                                     {"farm_id", other},
                                                     {"user_id", "mallory"},
                                                     {"permission_type", "OWNER"},
                                                     {"granted_at", "2025-01-01"},
                                                     {"is_active", 1}})},
      {"an account", with_row("users", {{"id", "u-x"},
                                        {"email", "x@x"},
                                        {"full_name", "X"},
                                        {"created_at", "2025-01-01"},
                                        {"updated_at", "2025-01-01"}})},
      {"a farm", with_row("farms", {{"id", "f-x"},
                                    {"name", "X"},
                                    {"owner_id", "mallory"},
                                    {"created_at", "2025-01-01"},
                                    {"updated_at", "2025-01-01"}})},
      {"another kind's row", with_row("workers", {{"id", "w-x"},
                                                  {"farm_id", db.farm},
                                                  {"name", "X"},
                                                  {"role", "X"},
                                                  {"join_date", "2025-01-01"},
                                                  {"created_at", "2025-01-01"},
                                                  {"updated_at", "2025-01-01"}})},
      {"another farm's row", moved},
      {"another record", renamed},
      {"nothing", json::array()},
  };
  const auto before = db.everything();
  for (const auto& [what, changed] : altered_rows) {
    SCOPED_TRACE(what);
    // Replaces the whole column each time, so one alteration does not carry over into the next.
    db.execute("UPDATE deleted_records SET rows_json = $1 WHERE id = $2", {changed.dump(), entry});
    const auto reply =
        db.dispatcher.dispatch("plugin:data|restoreDeletedRecord", {{"entryId", entry}});
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.error.find("does not match what such a delete keeps"), std::string::npos)
        << reply.error;
    EXPECT_EQ(db.everything(), before);
  }
  // A link that would fill a key of an account (a session token, say) is refused too.
  db.execute("UPDATE deleted_records SET rows_json = $1, links_json = $2 WHERE id = $3",
             {rows.dump(),
              json::array({{{"table", "users"},
                            {"key", "id"},
                            {"id", "mallory"},
                            {"column", "token"},
                            {"value", db.expense},
                            {"parent", "expenses"},
                            {"parent_column", "id"}}})
                  .dump(),
              entry});
  // The expense rows are genuine again here, so the link is the only thing left to refuse. Its
  // value names the very expense being restored, so a missing parent would not explain the
  // refusal.
  EXPECT_FALSE(db.dispatcher.dispatch("plugin:data|restoreDeletedRecord", {{"entryId", entry}}).ok);
  // The users table is part of the picture, so a token filled in for mallory would show up here.
  EXPECT_EQ(db.everything(), before);
  // The entry as kept still comes back.
  db.execute("UPDATE deleted_records SET links_json = $1 WHERE id = $2", {links.dump(), entry});
  // The rows were already put back for the link check, so with the links restored the entry is
  // complete again. Its success shows that the refusals above neither used up nor damaged it.
  const auto restored =
      db.dispatcher.dispatch("plugin:data|restoreDeletedRecord", {{"entryId", entry}});
  EXPECT_TRUE(restored.ok) << restored.error;
  EXPECT_EQ(db.select("SELECT id FROM expenses WHERE id = $1", {db.expense}).size(), 1u);
}

}  // namespace
