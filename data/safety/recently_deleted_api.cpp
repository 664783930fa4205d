// "Recently deleted" on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/safety/recently_deleted.h"

namespace data {

// Offers the two operations as named calls that pass their one required argument on and return the
// result as it comes. The handlers hold the service by reference, so it must outlive any call the
// dispatcher can still make to them.
void register_recently_deleted_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "listDeletedRecords", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return list_deleted_records(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "restoreDeletedRecord", {api::required_arg("entryId")},
           [&service](const json& args) -> ordered_json {
             return restore_deleted_record(service, api::string_arg(args, "entryId"));
           });
}

}  // namespace data
