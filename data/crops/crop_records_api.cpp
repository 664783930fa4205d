// Crop record operations on the call channel.
#include <string>
#include <utility>
#include <vector>

#include "data/api_support.h"
#include "data/crops/crop_records.h"
#include "data/crops/crop_records_page.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/list_page.h"

namespace data {

// Registers the crop record calls on the dispatcher: loading settings, creating a record, listing
// a cycle's records in full and listing them by page. Each handler turns the JSON arguments into
// plain values and hands them to the function that does the database work, so the argument rules
// live here and the record rules do not. The handlers hold the service by reference, so it must
// outlive the dispatcher's use of them.
void register_crop_records_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "loadRecordSettings", {api::optional_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return load_record_settings(service, api::optional_string_arg(args, "farmId"));
           });

  // `data` is stored as sent, so its keys arrive in the order the form sent them.
  dispatcher.add_ordered(
      std::string(api::kPrefix) + "createCropRecord",
      {api::required_arg("cycle", ArgKind::kObject), api::required_arg("recordType"),
       api::optional_arg("recordDate"), api::optional_arg("data", ArgKind::kAny),
       api::optional_arg("notes"), api::optional_arg("usages", ArgKind::kArray)},
      [&service](const ordered_json& ordered) -> ordered_json {
        // A plain json object sorts its keys, so this copy serves only the arguments whose key
        // order does not matter. `data` is looked up in the ordered original instead.
        const json args(ordered);
        const auto data = ordered.find("data");
        // Missing `data` and missing `usages` both go on as null. The contains test is needed
        // because operator[] on a const object may not be used with an absent key.
        return create_crop_record(service, api::object_arg(args, "cycle"),
                                  api::string_arg(args, "recordType"),
                                  api::optional_string_arg(args, "recordDate"),
                                  data == ordered.end() ? ordered_json(nullptr) : *data,
                                  api::optional_string_arg(args, "notes"),
                                  args.contains("usages") ? args["usages"] : json(nullptr));
      });

  api::add(dispatcher, "listCropRecords", {api::required_arg("cycleId")},
           [&service](const json& args) -> ordered_json {
             return list_crop_records(service, api::string_arg(args, "cycleId"));
           });

  // The cycle's records table, a page at a time.
  {
    std::vector<ipc::Arg> declared{api::required_arg("cycleId"), api::optional_arg("search"),
                                   api::optional_arg("dateOrder")};
    for (ipc::Arg& arg : page_args()) declared.push_back(std::move(arg));
    api::add(dispatcher, "listCropRecordsPage", std::move(declared),
             [&service](const json& args) -> ordered_json {
               // An absent search becomes empty text, which keeps every record. A dateOrder other
               // than "asc" or "desc" throws here, before the page is read.
               const CropRecordsQuery query{api::string_arg(args, "cycleId"),
                                            api::optional_string_arg(args, "search").value_or(""),
                                            record_date_order(args)};
               return list_crop_records_page(service, query, page_of(args));
             });
  }
}

}  // namespace data
