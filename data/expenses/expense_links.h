// What an expense was spent on: a crop cycle, or on farms that keep animals an animal or an
// animal type. The links are plain nullable columns so that costs sum per cycle or per herd.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace bridge {
class Connection;
}

namespace data {

// Checks and settles the links named in `record` for an expense of `farm_id`, on the caller's
// connection: an empty text becomes null, the cycle and the animal must be the farm's own, a
// cycle and livestock are not linked together, and an animal fills in its type when none is
// given. Livestock links need a livestock or mixed farm. Returns `record` settled; throws the
// refusal otherwise.
nlohmann::json settle_expense_links(bridge::Connection& db, const std::string& farm_id,
                                    nlohmann::json record);

}  // namespace data
