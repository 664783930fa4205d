// A cycle's records a page at a time on a real database: the type filter as the records table
// applies it (raw value, any case, untrimmed), both date orders, pages that put together give
// the full list, the cycle's own count, and the full list's refusal of a damaged record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/dispatcher.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_types.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
    const ordered_json crop_type = data::create_crop_type(
        service, farm_id, {{"name", "Maize"}, {"yield_unit", "kg"}, {"area_unit", "acres"}});
    cycle_id = start("North", crop_type);
    other_cycle_id = start("South", crop_type);
    data::register_crop_records_api(dispatcher, service);
  }
  std::string start(const std::string& name, const ordered_json& crop_type) {
    return data::start_crop_cycle(service, crop_type, farm_id,
                                  {{"cycle_name", name}, {"planting_date", "2025-03-01"}},
                                  json::array())["id"];
  }
  void add(const std::string& id, const std::string& type, const std::string& date,
           const std::string& at, const std::string& data = R"({"currency":"GHS"})",
           const std::string& cycle = "") {
    execute(
        "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, "
        "notes, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, NULL, $7, $7)",
        json::array({id, cycle.empty() ? cycle_id : cycle, farm_id, type, date, data, at}));
  }
  // Five records of the cycle, two of them entered at one instant (the later written is listed
  // first, as the full list has it), and one of another cycle.
  void add_records() {
    add("weather-1", "weather", "2025-04-01", "2025-04-01T07:00:00.000Z");
    add("scout", "pest_scout", "2025-04-02", "2025-04-02T09:00:00.000Z");
    add("costs", "costs", "2025-04-02", "2025-04-02T09:00:00.000Z", "");
    add("etat", "ÉTAT_sol", "2025-04-02", "2025-04-03T06:00:00.000Z");
    add("weather-2", "weather", "2025-03-30", "2025-04-05T10:00:00.000Z");
    add("elsewhere", "weather", "2025-04-09", "2025-04-09T10:00:00.000Z", "{}", other_cycle_id);
  }
  ipc::Reply call(const std::string& operation, json args) {
    return dispatcher.dispatch("plugin:data|" + operation, std::move(args));
  }
  ordered_json page(json args) {
    args["cycleId"] = cycle_id;
    ipc::Reply reply = call("listCropRecordsPage", args);
    EXPECT_TRUE(reply.ok) << reply.error;
    return reply.value;
  }
  static std::vector<std::string> ids(const ordered_json& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row["id"]);
    return result;
  }

  std::string farm_id, cycle_id, other_cycle_id;
  ipc::Dispatcher dispatcher;
};

using Ids = std::vector<std::string>;

TEST(CropRecordsPage, FiltersByTheRawTypeIgnoringCaseInEitherDateOrder) {
  Db db;
  db.add_records();
  struct Case {
    json args;
    Ids expected;
  };
  const Case cases[] = {
      {json::object(), {"etat", "costs", "scout", "weather-1", "weather-2"}},
      {{{"dateOrder", "desc"}}, {"etat", "costs", "scout", "weather-1", "weather-2"}},
      // Oldest day first; records of one day keep the newest entry first.
      {{{"dateOrder", "asc"}}, {"weather-2", "weather-1", "etat", "costs", "scout"}},
      {{{"search", "scout"}}, {"scout"}},
      {{{"search", "SCOUT"}}, {"scout"}},
      {{{"search", "Pest Scout"}}, {}},  // the label, not the stored value
      {{{"search", "ather"}, {"dateOrder", "asc"}}, {"weather-2", "weather-1"}},
      {{{"search", " weather"}}, {}},  // the table does not trim
      {{{"search", "état"}}, {"etat"}},
      {{{"search", "_"}}, {"etat", "scout"}},
      {{{"search", ""}}, {"etat", "costs", "scout", "weather-1", "weather-2"}},
  };
  for (const Case& c : cases) {
    const ordered_json page = db.page(c.args);
    EXPECT_EQ(Db::ids(page["rows"]), c.expected) << c.args;
    EXPECT_EQ(page["total"], c.expected.size()) << c.args;
    // The card counts every record of the cycle, whatever the filter.
    EXPECT_EQ(page["summary"], ordered_json({{"records", 5}})) << c.args;
  }
}

TEST(CropRecordsPage, PagesPutTogetherAreTheFullListWithDataParsed) {
  Db db;
  db.add_records();
  ipc::Reply full = db.call("listCropRecords", {{"cycleId", db.cycle_id}});
  ASSERT_TRUE(full.ok) << full.error;
  for (int limit : {1, 2, 5}) {
    ordered_json joined = ordered_json::array();
    for (int offset = 0; offset < 6; offset += limit) {
      const ordered_json page = db.page({{"offset", offset}, {"limit", limit}});
      EXPECT_EQ(page["total"], 5);
      for (const auto& row : page["rows"]) joined.push_back(row);
    }
    EXPECT_EQ(joined, full.value) << "pages of " << limit;
  }
  const ordered_json costs = db.page({{"search", "costs"}})["rows"].at(0);
  EXPECT_EQ(costs["data"], ordered_json::object()) << "empty text reads as {}";

  ipc::Reply empty = db.call("listCropRecordsPage", {{"cycleId", "no-such-cycle"}});
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_EQ(
      empty.value,
      ordered_json({{"rows", ordered_json::array()}, {"total", 0}, {"summary", {{"records", 0}}}}));
}

TEST(CropRecordsPage, RefusesThePageOfAnUnreadableRecordAsTheFullListDoes) {
  for (const std::string damaged : {"not json", "[1, 2]", R"("text")", R"({"a":)"}) {
    Db db;
    db.add_records();
    // The oldest, so it falls on the last page.
    db.add("broken", "notes", "2024-01-01", "2024-01-01T00:00:00.000Z", damaged);
    ipc::Reply full = db.call("listCropRecords", {{"cycleId", db.cycle_id}});
    ipc::Reply last =
        db.call("listCropRecordsPage", {{"cycleId", db.cycle_id}, {"offset", 5}, {"limit", 5}});
    EXPECT_FALSE(full.ok);
    EXPECT_FALSE(last.ok) << damaged;
    EXPECT_EQ(last.error, "Crop record broken has unreadable data");
    EXPECT_EQ(last.error, full.error);
    // The pages before it, and a filter that leaves it out, still read with the full count.
    const ordered_json first = db.page({{"limit", 5}});
    EXPECT_EQ(first["rows"].size(), 5u);
    EXPECT_EQ(first["total"], 6);
    EXPECT_EQ(db.page({{"search", "weather"}})["summary"]["records"], 6);
  }
}

TEST(CropRecordsPage, RefusesBadArguments) {
  Db db;
  const std::pair<json, std::string> refused[] = {
      {json::object(), "cycleId"},
      {{{"cycleId", db.cycle_id}, {"dateOrder", "sideways"}},
       R"(invalid argument dateOrder: expected "asc" or "desc")"},
      {{{"cycleId", db.cycle_id}, {"limit", 0}},
       "invalid argument limit: expected a whole number from 1 to 500"},
      {{{"cycleId", db.cycle_id}, {"offset", 2.5}},
       "invalid argument offset: expected a whole number from 0"},
      {{{"cycleId", db.cycle_id}, {"search", 3}}, "search"},
  };
  for (const auto& [args, text] : refused) {
    ipc::Reply reply = db.call("listCropRecordsPage", args);
    EXPECT_FALSE(reply.ok) << args;
    EXPECT_NE(reply.error.find(text), std::string::npos) << reply.error;
  }
}

}  // namespace
