// The livestock register read a page at a time: the screen's search and filters applied on the
// host, its four statistic cards over the whole farm, paging in the full list's order, refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/livestock/livestock.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Fields that may be unset are json rather than strings, so that nullptr can be stored as NULL.
// Animals are written as brace lists, so the order of the fields here matters.
struct Animal {
  std::string id;
  std::string type;
  json name, breed, tag, location;
  std::string health;
  json breeding;
  json next_checkup;
  std::string created_at;
};

// Animals go in by plain SQL, which lets a test fix their ids and creation times, while pages are
// read through the dispatcher, so argument checks and error replies are covered as well.
struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    data::register_livestock_api(dispatcher, service);
    farm = add_farm("Hill");
  }

  std::string add_farm(const std::string& name) {
    return data::create_farm(service, "alice", name, std::nullopt, std::nullopt, "livestock").id;
  }
  // $11 fills both created_at and updated_at, so a new animal has equal times.
  void add(const std::string& farm_id, const Animal& a) {
    execute(
        "INSERT INTO livestocks (id, farm_id, type, name, breed, tag_number, current_location, "
        "health_status, breeding_status, next_checkup_date, acquisition_date, created_at, "
        "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, '2024-01-01', $11, $11)",
        json::array({a.id, farm_id, a.type, a.name, a.breed, a.tag, a.location, a.health,
                     a.breeding, a.next_checkup, a.created_at}));
  }
  // Defaults are filled in only for keys that are absent. A key given as null stays null, which is
  // how the last test sends a null day or farm.
  ipc::Reply call(json args) {
    if (!args.contains("farmId")) args["farmId"] = farm;
    if (!args.contains("today")) args["today"] = "2025-03-10";
    return dispatcher.dispatch("plugin:data|listLivestockPage", args);
  }
  ordered_json page(const json& args) {
    ipc::Reply reply = call(args);
    EXPECT_TRUE(reply.ok) << reply.error;
    return reply.value;
  }

  ipc::Dispatcher dispatcher;
  std::string farm;
};

std::vector<std::string> ids_of(const ordered_json& rows) {
  std::vector<std::string> ids;
  for (const auto& row : rows) ids.push_back(row["id"]);
  return ids;
}

// Newest last. A nameless animal, non-ASCII names and locations, one animal on another farm.
struct Herd : Db {
  // Seen from March 10, Bessie's checkup is exactly 7 days ahead and Ärna's is overdue, so two are
  // due; px is 8 days ahead and "soon" is no date.
  Herd() {
    const json none = nullptr;
    add(farm, {"bessie", "Cattle", "Bessie", "Holstein", "GH-001", "Pen 3", "healthy", "pregnant",
               "2025-03-17", "2025-01-01T00:00:01.000Z"});
    add(farm, {"px", "Pig", none, none, "PX-77", none, "sick", "not breeding", "2025-03-18",
               "2025-01-01T00:00:02.000Z"});
    add(farm, {"arna", "Goat", "Ärna", "Boer", none, none, "healthy", "breeding", "2025-03-01",
               "2025-01-01T00:00:03.000Z"});
    add(farm, {"nameless", "Goat", none, none, none, none, "injured", none, "soon",
               "2025-01-01T00:00:04.000Z"});
    add(farm, {"zoe", "Sheep", "Zoë", none, "Z_1%", "Ölfeld Barn", "healthy", "pregnant", none,
               "2025-01-01T00:00:05.000Z"});
    // The stranger shares Bessie's name, is healthy and pregnant and has a checkup due that very
    // day, so if other farms leaked in, all four cards would be wrong.
    add(add_farm("Other"), {"stranger", "Goat", "Bessie", none, none, none, "healthy", "pregnant",
                            "2025-03-10", "2025-01-01T00:00:06.000Z"});
  }
};

TEST(LivestockPage, SearchAndFiltersMatchTheScreen) {
  Herd herd;
  struct Case {
    const char* what;
    json args;
    std::vector<std::string> shown;
  };
  // Some cases also show what is not searched: px has a space in "not breeding" but is not found
  // by " ", so breeding status is left out. Read as wildcards, "_1%" would match GH-001 as well
  // and "%" every animal with a text to search.
  const std::vector<Case> cases = {
      {"no search or filter: every animal, newest first",
       json::object(),
       {"zoe", "nameless", "arna", "px", "bessie"}},
      {"\"all\" filters nothing",
       {{"search", ""}, {"type", "all"}, {"health", "all"}},
       {"zoe", "nameless", "arna", "px", "bessie"}},
      {"tag, any case", {{"search", "gh-0"}}, {"bessie"}},
      {"breed", {{"search", "BOE"}}, {"arna"}},
      {"name with a non-ASCII capital", {{"search", "ÄRN"}}, {"arna"}},
      {"location with a non-ASCII capital", {{"search", "ölfeld"}}, {"zoe"}},
      {"unset fields never match", {{"search", "l"}}, {"zoe", "bessie"}},
      {"the search is not trimmed", {{"search", " "}}, {"zoe", "bessie"}},
      {"wildcards are plain text", {{"search", "_1%"}}, {"zoe"}},
      {"percent alone", {{"search", "%"}}, {"zoe"}},
      {"type", {{"type", "Goat"}}, {"nameless", "arna"}},
      {"health", {{"health", "sick"}}, {"px"}},
      {"type and search together", {{"type", "Goat"}, {"search", "x"}}, {}},
      {"type, health and search",
       {{"type", "Cattle"}, {"health", "healthy"}, {"search", "pen"}},
       {"bessie"}},
      {"a value nobody has", {{"type", "Camel"}}, {}},
  };
  for (const Case& c : cases) {
    const ordered_json page = herd.page(c.args);
    EXPECT_EQ(ids_of(page["rows"]), c.shown) << c.what;
    // The total counts the animals that pass the filters, unlike the one inside the summary, which
    // stays at 5.
    EXPECT_EQ(page["total"], c.shown.size()) << c.what;
    // The cards count the whole farm whatever is listed.
    EXPECT_EQ(page["summary"],
              (ordered_json{{"total", 5}, {"healthy", 3}, {"pregnant", 2}, {"needCheckup", 2}}))
        << c.what;
  }
}

TEST(LivestockPage, CheckupsDueWithinAWeekOfTheGivenDay) {
  Db db;
  db.add(db.farm, {"a", "Goat", "A", nullptr, nullptr, nullptr, "healthy", nullptr, nullptr,
                   "2025-01-01T00:00:00.000Z"});
  struct Case {
    json next_checkup;
    const char* today;
    int counted;
  };
  // A checkup counts up to and including the 7th day ahead, with no limit on how long it is
  // overdue. A day past the month's end rolls on, but a month past 12 does not: 2025-13-01 read as
  // January 1, 2026 would be two days ahead and count.
  const std::vector<Case> cases = {
      {"2025-03-17", "2025-03-10", 1},            // 7 days ahead
      {"2025-03-18", "2025-03-10", 0},            // 8 days ahead
      {"2025-03-10", "2025-03-10", 1},            // today
      {"2025-03-01", "2025-03-10", 1},            // overdue
      {"2025-03-17T23:30:00Z", "2025-03-10", 1},  // only the day counts
      {"2026-01-02", "2025-12-28", 1},            // across the year's end
      {"2025-02-30", "2025-02-22", 0},            // read as March 2: 8 days ahead
      {"2025-02-30", "2025-02-23", 1},
      {"2025-13-01", "2025-12-30", 0},  // no such day
      {"soon", "2025-03-10", 0},
      {"", "2025-03-10", 0},
      {nullptr, "2025-03-10", 0},
  };
  for (const Case& c : cases) {
    // There is no WHERE because the farm's single animal is reused for each case.
    db.execute("UPDATE livestocks SET next_checkup_date = $1", json::array({c.next_checkup}));
    const ordered_json page = db.page({{"today", c.today}});
    EXPECT_EQ(page["summary"]["needCheckup"], c.counted) << c.next_checkup << " on " << c.today;
  }
}

TEST(LivestockPage, PagesFollowTheFullListInOrderAndShape) {
  Db db;
  // Equal creation times included: pages must neither repeat nor skip one of them.
  for (int i = 0; i < 7; ++i) {
    // i / 3 gives the seconds 0, 0, 0, 1, 1, 1, 2. Newest first, page one holds animal 6 and two
    // of the three that share second 1, so the page edge cuts through a tie and only a fixed order
    // among equals keeps the pages consistent.
    db.add(db.farm, {"animal-" + std::to_string(i), "Goat", "Goat " + std::to_string(i), nullptr,
                     nullptr, nullptr, "healthy", nullptr, nullptr,
                     "2025-01-01T00:00:0" + std::to_string(i / 3) + ".000Z"});
  }
  const ordered_json full = data::get_livestock_by_farm(db.service, db.farm);
  ASSERT_EQ(full.size(), 7u);

  ordered_json paged = ordered_json::array();
  // The offsets are 0, 3 and 6, so the last page holds a single row while the total still says 7.
  for (int offset = 0; offset < 7; offset += 3) {
    const ordered_json page = db.page({{"offset", offset}, {"limit", 3}});
    EXPECT_EQ(page["total"], 7);
    for (const auto& row : page["rows"]) paged.push_back(row);
  }
  EXPECT_EQ(paged, full) << "same rows, same columns in the same order, same order of rows";

  // An offset at the very end gives an empty list, not an error.
  EXPECT_EQ(db.page({{"offset", 7}})["rows"], ordered_json::array());
  EXPECT_EQ(db.page(json::object())["rows"].size(), 7u) << "a default page holds them all";
  // An unknown farm is likewise answered with no rows and zeros on the cards.
  EXPECT_EQ(db.page({{"farmId", "no-such-farm"}}),
            (ordered_json{
                {"rows", ordered_json::array()},
                {"total", 0},
                {"summary", {{"total", 0}, {"healthy", 0}, {"pregnant", 0}, {"needCheckup", 0}}}}));
}

TEST(LivestockPage, RefusesBadArguments) {
  Db db;
  // The day must be written with two-digit month and day, and the whole text must be a date: one
  // that merely starts with a good date is refused.
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"limit", 0}}, "invalid argument limit: expected a whole number from 1 to 500"},
      {{{"limit", 501}}, "invalid argument limit: expected a whole number from 1 to 500"},
      {{{"offset", -1}}, "invalid argument offset: expected a whole number from 0"},
      {{{"offset", 1.5}}, "invalid argument offset: expected a whole number from 0"},
      {{{"today", "2025-3-1"}}, "invalid argument today: expected a date (YYYY-MM-DD)"},
      {{{"today", "2025-03-10' OR 1=1 --"}},
       "invalid argument today: expected a date (YYYY-MM-DD)"},
  };
  for (const auto& [args, error] : cases) {
    // A refusal arrives as a reply with ok unset and the error text in it, so nothing has to be
    // caught here.
    const ipc::Reply reply = db.call(args);
    EXPECT_FALSE(reply.ok) << args;
    EXPECT_EQ(reply.error, error) << args;
  }
  // For nulls and wrong types only the refusal is checked, not its wording.
  for (const json& args : {json{{"today", nullptr}}, json{{"farmId", nullptr}}, json{{"type", 3}},
                           json{{"search", json::array()}}}) {
    EXPECT_FALSE(db.call(args).ok) << args;
  }
}

}  // namespace
