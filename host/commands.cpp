/*
 * Registers the host's own commands on the dispatcher. Some give fixed answers and login refuses,
 * while the two create commands build a record from their arguments and return it without storing
 * it. The argument lists mark what may be left out: the builders read required values with at()
 * and the rest through optional(), so the lists and builders must change together.
 */
#include "host/commands.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>

#include "core/dispatcher.h"
#include "core/random.h"

namespace host {
namespace {

using ipc::Arg;
using ipc::ArgKind;
using nlohmann::json;

// RFC 3339 in UTC with nanoseconds: "2024-05-01T09:30:12.123456789Z".
std::string now_rfc3339() {
  auto now = std::chrono::system_clock::now();
  auto since_epoch = now.time_since_epoch();
  // floor rounds towards the past, so the remainder is never negative: 0.25 s before 1970 gives
  // second -1 and 750000000 ns, where truncation would give 0 and a negative fraction.
  auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count();
  std::time_t time = static_cast<std::time_t>(seconds.count());
  std::tm utc{};
  // Fills a caller-owned struct; gmtime's shared buffer could be overwritten by another handler
  // running on the worker pool.
  gmtime_r(&time, &utc);
  char text[48];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 print as 2024-05. %09lld keeps
  // leading zeros: 1234567 ns prints as .001234567. A four-digit year makes 30 characters, well
  // within the buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(nanos));
  return text;
}

// An absent argument becomes null, so the record keeps the same keys whatever the page sent.
json optional(const json& args, const char* name) {
  auto found = args.find(name);
  return found == args.end() ? json(nullptr) : *found;
}

// Records are ordered JSON: the page sees the keys in the documented order.
nlohmann::ordered_json create_farm(const json& args) {
  std::string now = now_rfc3339();
  nlohmann::ordered_json farm = {{"id", core::random_uuid_v4()},
                                 {"name", args.at("name")},
                                 {"location", optional(args, "location")},
                                 {"description", optional(args, "description")},
                                 {"owner_id", "local"},
                                 {"created_at", now},
                                 {"updated_at", now}};
  // The farm comes wrapped beside an error_message, unlike create_crop, which returns its record
  // bare.
  return nlohmann::ordered_json{{"farm", std::move(farm)}, {"error_message", nullptr}};
}

// Arguments arrive in camelCase and leave as snake_case keys, their values unchanged: plantingDate
// becomes planting_date. A new crop starts as "planted", with its actual harvest date and yield
// null.
nlohmann::ordered_json create_crop(const json& args) {
  std::string now = now_rfc3339();
  return nlohmann::ordered_json{{"id", core::random_uuid_v4()},
                                {"farm_id", args.at("farmId")},
                                {"name", args.at("name")},
                                {"variety", optional(args, "variety")},
                                {"planting_date", optional(args, "plantingDate")},
                                {"expected_harvest_date", optional(args, "expectedHarvestDate")},
                                {"actual_harvest_date", nullptr},
                                {"area_planted", optional(args, "areaPlanted")},
                                {"area_unit", args.at("areaUnit")},
                                {"status", "planted"},
                                {"yield_expected", optional(args, "yieldExpected")},
                                {"yield_actual", nullptr},
                                {"yield_unit", args.at("yieldUnit")},
                                {"notes", optional(args, "notes")},
                                {"created_at", now},
                                {"updated_at", now}};
}

}  // namespace

// The login handler spells out its return type because a body that just throws would otherwise
// deduce void.
void register_host_commands(ipc::Dispatcher& dispatcher, std::filesystem::path database_path) {
  // Kept so the page can still reach it, but local accounts live in the data operations.
  dispatcher.add("login_offline", {{"email", ArgKind::kString}, {"password", ArgKind::kString}},
                 [](const json&) -> json { throw std::runtime_error("use_local_auth"); });
  dispatcher.add("logout", {}, [](const json&) { return json(nullptr); });
  dispatcher.add("get_current_user", {}, [](const json&) { return json(nullptr); });
  dispatcher.add("is_online", {}, [](const json&) { return json(false); });
  // Stays empty even after create_farm, which keeps nothing.
  dispatcher.add("get_farms", {}, [](const json&) { return json::array(); });
  dispatcher.add("create_farm",
                 {{"name", ArgKind::kString},
                  {"location", ArgKind::kString, false},
                  {"description", ArgKind::kString, false}},
                 create_farm);
  dispatcher.add("get_crops_for_farm", {{"farmId", ArgKind::kString}},
                 [](const json&) { return json::array(); });
  // Both units are required even when the amounts they measure are left out.
  dispatcher.add("create_crop",
                 {{"farmId", ArgKind::kString},
                  {"name", ArgKind::kString},
                  {"variety", ArgKind::kString, false},
                  {"plantingDate", ArgKind::kString, false},
                  {"expectedHarvestDate", ArgKind::kString, false},
                  {"areaPlanted", ArgKind::kNumber, false},
                  {"areaUnit", ArgKind::kString},
                  {"yieldExpected", ArgKind::kNumber, false},
                  {"yieldUnit", ArgKind::kString},
                  {"notes", ArgKind::kString, false}},
                 create_crop);
  // The handler owns the path, moved in from the parameter, so it stays valid after registration
  // returns.
  dispatcher.add("get_database_path", {},
                 [path = std::move(database_path)](const json&) { return json(path.string()); });
}

}  // namespace host
