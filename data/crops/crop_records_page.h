// A crop cycle's records table a page at a time: a cycle can gather thousands of field records,
// so the table reads only the rows it shows, filtered and ordered on the host as it shows them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "data/list_page.h"

namespace data {

class DatabaseService;

enum class RecordDateOrder {
  kNewestFirst,  // the list's own order: newest record date, then newest entry
  kOldestFirst,  // record date ascending; records of one day stay newest entry first
};

struct CropRecordsQuery {
  std::string cycle_id;
  // Kept when the record type (its raw value) contains it, ignoring case; empty keeps all.
  std::string search;
  RecordDateOrder order = RecordDateOrder::kNewestFirst;
};

// "asc" or "desc" (the table's date header); absent means the list's own order, which for the
// table is the same as "desc". Anything else is refused.
RecordDateOrder record_date_order(const nlohmann::json& args);

// {rows, total, summary}: rows as list_crop_records gives them (`data` parsed) in the query's
// order, `page.limit` of them from `page.offset`; `total` counts the filtered records and
// `summary.records` every record of the cycle. A page holding a record whose `data` is not a
// JSON object is refused as list_crop_records refuses it ("Crop record <id> has unreadable data");
// checking every record on each page would cost more than the page itself.
nlohmann::ordered_json list_crop_records_page(DatabaseService& service,
                                              const CropRecordsQuery& query, Page page);

}  // namespace data
