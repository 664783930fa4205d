#include "data/crops/crop_records_page.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/crops/crop_records.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::array<std::string_view, 1> kSearched{"record_type"};

const std::string& counts_sql() {
  // CASE tests the condition lazily, so an empty filter never folds a record type.
  static const std::string sql = "SELECT COUNT(*) AS records, COALESCE(SUM(CASE WHEN " +
                                 contains_any(kSearched, 2) +
                                 " THEN 1 ELSE 0 END), 0) AS total FROM crop_records "
                                 "WHERE crop_cycle_id = $1";
  return sql;
}

// Records of one day and entry time follow the (crop_cycle_id, record_date, created_at) index
// backwards by rowid, as listCropRecords reads them, so pages never repeat or skip one.
const std::string& rows_sql(RecordDateOrder order) {
  static const std::string head = "SELECT *, " + crop_record_stock_used_sql() +
                                  " FROM crop_records WHERE crop_cycle_id = $1 AND " +
                                  contains_any(kSearched, 2);
  static const std::string newest =
      head + " ORDER BY record_date DESC, created_at DESC, rowid DESC LIMIT $3 OFFSET $4";
  static const std::string oldest =
      head + " ORDER BY record_date ASC, created_at DESC, rowid DESC LIMIT $3 OFFSET $4";
  return order == RecordDateOrder::kOldestFirst ? oldest : newest;
}

}  // namespace

RecordDateOrder record_date_order(const json& args) {
  const auto order = api::optional_string_arg(args, "dateOrder");
  if (!order || *order == "desc") return RecordDateOrder::kNewestFirst;
  if (*order == "asc") return RecordDateOrder::kOldestFirst;
  throw std::invalid_argument("invalid argument dateOrder: expected \"asc\" or \"desc\"");
}

ordered_json list_crop_records_page(DatabaseService& service, const CropRecordsQuery& query,
                                    Page page) {
  const std::string needle = search_needle(query.search);
  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  // The figures and the page describe the same moment.
  bridge::Transaction transaction(db);
  const ordered_json counts = db.select(counts_sql(), json::array({query.cycle_id, needle})).at(0);
  ordered_json rows = db.select(rows_sql(query.order),
                                json::array({query.cycle_id, needle, page.limit, page.offset}));
  // A damaged record refuses the page it falls on, as it refuses the full list.
  for (ordered_json& row : rows) row = parse_crop_record(std::move(row));
  transaction.commit();

  ordered_json result;
  result["rows"] = std::move(rows);
  result["total"] = counts["total"];
  result["summary"] = {{"records", counts["records"]}};
  return result;
}

}  // namespace data
