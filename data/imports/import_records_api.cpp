// The spreadsheet import on the call channel.
#include <memory>
#include <string>

#include "bridge/connection.h"
#include "data/access/session.h"
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/imports/import_records.h"
#include "data/imports/import_stages.h"

namespace data {

// The handler answers in one of three ways: without stage and stageId it imports the call's rows
// at once, with stage "add" it only holds them, and with a stageId alone it imports the held rows
// followed by the call's own.
void register_import_records_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  // Shared with the handler, which outlives this function, so the held rows persist from one call
  // to the next.
  auto stages = std::make_shared<ImportStages>();

  // A sheet too large for one call is sent in parts with `stage: "add"` (each answered with its
  // `stageId`), then imported by one call naming the stage, in one transaction as any import.
  api::add(
      dispatcher, "importRecords",
      {api::required_arg("farmId"), api::required_arg("kind"),
       api::required_arg("rows", ArgKind::kArray), api::optional_arg("dryRun", ArgKind::kBoolean),
       api::optional_arg("skipInvalid", ArgKind::kBoolean), api::optional_arg("stage"),
       api::optional_arg("stageId")},
      [&service, stages](const json& args) -> ordered_json {
        const std::string name = api::string_arg(args, "kind");
        const auto kind = import_kind(name);
        if (!kind) throw std::invalid_argument("unknown import kind \"" + name + "\"");
        // A flag that is missing or null counts as false.
        const auto flag = [&args](const char* key) {
          return args.contains(key) && !args[key].is_null() && api::bool_arg(args, key);
        };
        const std::string farm_id = api::string_arg(args, "farmId");
        const auto stage = api::optional_string_arg(args, "stage");
        const auto stage_id = api::optional_string_arg(args, "stageId");
        if (stage && *stage != "add") {
          throw std::invalid_argument("invalid argument stage: expected \"add\"");
        }
        if (!stage && !stage_id) {
          return import_records(service, farm_id, *kind, args["rows"], flag("dryRun"),
                                flag("skipInvalid"));
        }
        // Built from the current call each time, so a later part must come with the same user,
        // farm and kind to reach its stage.
        const ImportStages::Owner owner{
            .user_id = signed_in_user_id(*service.readDatabase()).value_or(""),
            .farm_id = farm_id,
            .kind = name};
        if (stage) {
          // A missing stageId becomes empty text, which opens a new stage.
          const auto [id, staged] = stages->add(owner, stage_id.value_or(""), args["rows"]);
          return ordered_json{{"stageId", id}, {"staged", staged}};
        }
        // The stage is gone before the import starts, so a dry run or a failed import also uses it
        // up and the rows must be sent again.
        json rows = stages->take(owner, *stage_id);
        // The held rows come first, so with 1000 held, the first row of this call is reported as
        // row 1001.
        for (const auto& row : args["rows"]) rows.push_back(row);
        return import_records(service, farm_id, *kind, rows, flag("dryRun"), flag("skipInvalid"));
      });
}

}  // namespace data
