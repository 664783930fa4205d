// The spreadsheet import on the call channel.
#include <string>

#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/imports/import_records.h"

namespace data {

void register_import_records_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(
      dispatcher, "importRecords",
      {api::required_arg("farmId"), api::required_arg("kind"),
       api::required_arg("rows", ArgKind::kArray), api::optional_arg("dryRun", ArgKind::kBoolean)},
      [&service](const json& args) -> ordered_json {
        const std::string name = api::string_arg(args, "kind");
        const auto kind = import_kind(name);
        if (!kind) throw std::invalid_argument("unknown import kind \"" + name + "\"");
        const bool dry_run =
            args.contains("dryRun") && !args["dryRun"].is_null() && api::bool_arg(args, "dryRun");
        return import_records(service, api::string_arg(args, "farmId"), *kind, args["rows"],
                              dry_run);
      });
}

}  // namespace data
