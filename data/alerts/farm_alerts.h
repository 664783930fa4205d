// What on a farm needs attention today: late and due tasks, short and ageing stock, machines due
// for maintenance, animals due for a check-up or a birth, and sales still unpaid.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The farm's alerts on `today` ("YYYY-MM-DD", the page's local day), read in one snapshot: an
// array of {kind, severity ("high", "medium", "low"), text, recordId, route, day}, where `day` is
// the date the text quotes ("" when it quotes none) and a stock item's text names its lot when
// it has one, so items of one product stay apart. Grouped by kind in
// the order task_overdue, task_due_today, stock_out, stock_low, stock_expired, stock_expiring,
// equipment_overdue, equipment_due_soon, animal_checkup, birth_due, sale_overdue, and within a
// kind by date. Alerts the signed-in account dismissed for `today` are left out. Throws
// std::invalid_argument for a malformed day.
nlohmann::ordered_json get_farm_alerts(DatabaseService& service, const std::string& farm_id,
                                       const std::string& today);

// The same alerts counted: {total, byKind: [{kind, count, first}]}, `first` holding at most
// `shown_per_kind` alerts of the kind in list order. Small however many alerts the farm has.
nlohmann::ordered_json get_farm_alert_summary(DatabaseService& service, const std::string& farm_id,
                                              const std::string& today, std::size_t shown_per_kind);

// Hides the alert `kind` of `record_id` from the signed-in account's alerts of this farm until
// `today` has passed. Throws std::invalid_argument for an unknown kind, an empty id or a malformed
// day, std::runtime_error "Not allowed" when nobody is signed in.
void dismiss_alert(DatabaseService& service, const std::string& farm_id, const std::string& kind,
                   const std::string& record_id, const std::string& today);

}  // namespace data
