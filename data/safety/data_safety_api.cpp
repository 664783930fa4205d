// Backups, restore, export, import and the start-up state on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/safety/data_safety.h"

namespace data {
namespace {

// Maps the fields to the camelCase names used on the call channel.
nlohmann::ordered_json backup_json(const BackupInfo& backup) {
  return {{"name", backup.name},
          {"createdAt", backup.created_at},
          {"size", backup.size},
          {"verified", backup.verified},
          {"beforeRestore", backup.before_restore}};
}

}  // namespace

// The handlers capture `safety` by reference, so it must outlive every call the dispatcher can
// still make. Each handler converts arguments and results and leaves the work to DataSafety.
void register_data_safety_api(ipc::Dispatcher& dispatcher, DataSafety& safety) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getStartupState", {},
           [&safety](const json&) -> ordered_json { return safety.startup_report(); });

  api::add(dispatcher, "getUpgradeProgress", {},
           [&safety](const json&) -> ordered_json { return safety.upgrade_progress(); });

  api::add(dispatcher, "startEmptyDatabase", {}, [&safety](const json&) -> ordered_json {
    safety.start_empty();
    // The call has no result, so it answers JSON null.
    return nullptr;
  });

  api::add(dispatcher, "listBackups", {}, [&safety](const json&) -> ordered_json {
    // Started as an explicit array so that an empty folder answers [] and not null.
    ordered_json list = ordered_json::array();
    for (const BackupInfo& backup : safety.backups().list()) list.push_back(backup_json(backup));
    return list;
  });

  // Answers only once the copy is written and checked, with the same fields as an entry of
  // listBackups.
  api::add(dispatcher, "createBackup", {},
           [&safety](const json&) -> ordered_json { return backup_json(safety.backup_now()); });

  api::add(dispatcher, "restoreBackup", {api::required_arg("name")},
           [&safety](const json& args) -> ordered_json {
             safety.restore_backup(api::string_arg(args, "name"));
             return nullptr;
           });

  api::add(dispatcher, "exportArchive", {},
           [&safety](const json&) -> ordered_json { return safety.export_archive(); });

  api::add(dispatcher, "readExport",
           {api::required_arg("name"), api::required_arg("offset", ArgKind::kNumber)},
           [&safety](const json& args) -> ordered_json {
             double offset = api::number_arg(args, "offset");
             // Numbers arrive as doubles. The cast drops a fraction, so 1.5 becomes 1 and no
             // longer matches, while 524288 passes. The sign is tested first because converting a
             // negative double such as -1 to an unsigned type is undefined.
             if (offset < 0 || offset != static_cast<double>(static_cast<std::uint64_t>(offset))) {
               throw std::invalid_argument("invalid argument offset: expected a whole number");
             }
             return safety.read_export(api::string_arg(args, "name"),
                                       static_cast<std::uint64_t>(offset));
           });

  api::add(dispatcher, "beginImportUpload", {}, [&safety](const json&) -> ordered_json {
    // The id returned here has to accompany each appendImportUpload call and the closing
    // importUpload.
    return {{"uploadId", safety.begin_upload()}};
  });

  api::add(dispatcher, "appendImportUpload",
           {api::required_arg("uploadId"), api::required_arg("data")},
           [&safety](const json& args) -> ordered_json {
             // The size is the total stored so far, not that of this chunk, so the page can
             // compare it with what it has sent.
             return {{"size", safety.append_upload(api::string_arg(args, "uploadId"),
                                                   api::string_arg(args, "data"))}};
           });

  api::add(dispatcher, "importUpload", {api::required_arg("uploadId")},
           [&safety](const json& args) -> ordered_json {
             // Uses up the id whether the import succeeds or throws.
             return safety.import_upload(api::string_arg(args, "uploadId"));
           });
}

}  // namespace data
