#include "host/sql_service.h"

#include <sqlite3.h>

#include <strings.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "bridge/bridge.h"
#include "bridge/connection.h"
#include "core/dispatcher.h"

namespace host {
namespace {

using ipc::ArgKind;
using nlohmann::json;

constexpr const char* kNames[] = {"plugin:sql|load", "plugin:sql|execute", "plugin:sql|select",
                                  "plugin:sql|close"};

json values_of(const json& args) {
  auto found = args.find("values");
  return found == args.end() || found->is_null() ? json::array() : *found;
}

constexpr char kPragmaRefused[] =
    "PRAGMA writable_schema and journal_mode changes are not allowed from the page";

// What a page statement may not do beyond what every connection refuses (other files): edit the
// schema table behind SQLite's back, or change the journal mode the crash safety rests on.
int page_authorizer(void* refused, int action, const char* first, const char* second,
                    const char* database, const char* trigger) {
  if (int verdict =
          bridge::refuse_other_files_authorizer(nullptr, action, first, second, database, trigger);
      verdict != SQLITE_OK) {
    return verdict;
  }
  if (action == SQLITE_PRAGMA && first &&
      (strcasecmp(first, "writable_schema") == 0 ||
       (strcasecmp(first, "journal_mode") == 0 && second != nullptr))) {
    *static_cast<bool*>(refused) = true;
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

// A leased connection with the page's authorizer for as long as the page's statement runs; the
// connection's own (other files refused) comes back afterwards.
struct PageLease {
  // Set on every statement, not at load: the data layer may have opened the connection first.
  PageLease(bridge::Bridge& bridge, const json& args) : lease(bridge.acquire(args.at("db"))) {
    sqlite3_limit(lease->handle(), SQLITE_LIMIT_LENGTH, kPageSqlMaxLength);
    sqlite3_set_authorizer(lease->handle(), page_authorizer, &refused);
  }
  ~PageLease() { lease->refuse_other_files(); }
  PageLease(const PageLease&) = delete;
  PageLease& operator=(const PageLease&) = delete;

  // Runs the statement, naming the refusal when the page authorizer made it.
  template <typename F>
  auto run(F&& statement) {
    try {
      return statement(*lease);
    } catch (const std::exception&) {
      if (refused) throw std::runtime_error(kPragmaRefused);
      throw;
    }
  }

  bridge::Lease lease;
  bool refused = false;
};

}  // namespace

void register_sql_service(ipc::Dispatcher& dispatcher, bridge::Bridge& bridge) {
  dispatcher.add("plugin:sql|load", {{"db", ArgKind::kString}},
                 [&bridge](const json& args) { return json(bridge.load(args.at("db"))); });
  dispatcher.add(
      "plugin:sql|execute",
      {{"db", ArgKind::kString}, {"query", ArgKind::kString}, {"values", ArgKind::kArray, false}},
      [&bridge](const json& args) {
        PageLease page(bridge, args);
        bridge::ExecResult result = page.run([&](bridge::Connection& db) {
          return db.execute(args.at("query").get_ref<const std::string&>(), values_of(args));
        });
        return json::array({result.rows_affected, result.last_insert_id});
      });
  dispatcher.add(
      "plugin:sql|select",
      {{"db", ArgKind::kString}, {"query", ArgKind::kString}, {"values", ArgKind::kArray, false}},
      [&bridge](const json& args) {
        PageLease page(bridge, args);
        return page.run([&](bridge::Connection& db) {
          return db.select(args.at("query").get_ref<const std::string&>(), values_of(args),
                           {kPageSqlMaxRows, kPageSqlMaxAnswerBytes});
        });
      });
  dispatcher.add("plugin:sql|close", {{"db", ArgKind::kString, false}},
                 [&bridge](const json& args) {
                   std::optional<std::string> db;
                   if (auto found = args.find("db"); found != args.end() && found->is_string())
                     db = *found;
                   return json(bridge.close(db));
                 });
}

void register_sql_refusal(ipc::Dispatcher& dispatcher) {
  for (const char* name : kNames) {
    dispatcher.add(name, {}, [name = std::string(name)](const json&) -> json {
      throw std::runtime_error(name +
                               " is not available: the interface reaches the database through "
                               "data operations only (start ploverly with --allow-page-sql to "
                               "allow raw SQL while developing)");
    });
  }
}

}  // namespace host
