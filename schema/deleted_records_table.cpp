#include "schema/deleted_records_table.h"

#include <exception>
#include <string>

#include "bridge/connection.h"
#include "core/log.h"

namespace schema {

// No foreign key to farms: an entry must survive whatever happens to the rows it names, and the
// delete walker follows foreign keys.
const char kCreateDeletedRecordsSql[] = R"(CREATE TABLE IF NOT EXISTS deleted_records (
  id TEXT PRIMARY KEY,
  farm_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  record_id TEXT NOT NULL,
  label TEXT NOT NULL,
  rows_json TEXT NOT NULL,
  links_json TEXT NOT NULL,
  counts_json TEXT NOT NULL,
  deleted_by TEXT,
  deleted_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_deleted_records_farm ON deleted_records(farm_id, deleted_at);)";

namespace {

// deleted_at has the fixed 24-character UTC form, so text order is time order.
constexpr char kPurgeSql[] =
    "DELETE FROM deleted_records WHERE deleted_at < "
    "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', $1)";

}  // namespace

void purge_deleted_records(bridge::Connection& connection) {
  try {
    connection.execute(kPurgeSql, nlohmann::json::array({kDeletedRecordsKeep}));
  } catch (const std::exception& e) {
    try {
      logging::error(std::string("Failed to drop old deleted records: ") + e.what());
    } catch (...) {
    }
  }
}

}  // namespace schema
