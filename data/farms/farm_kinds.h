// What a farm keeps: a crop farm crops, a livestock farm animals, a mixed farm both. The type
// gates the screens; changing it to a narrower one must not hide records the farm still has.
#pragma once

#include <string>

namespace bridge {
class Connection;
}

namespace data {

bool is_farm_type(const std::string& farm_type);
bool keeps_crops(const std::string& farm_type);
bool keeps_livestock(const std::string& farm_type);

// Refuses, with the reason, a change of the farm to `farm_type` that would hide its crop or
// animal records; also an unknown type. Runs on the caller's connection.
void check_farm_type_change(bridge::Connection& db, const std::string& farm_id,
                            const std::string& farm_name, const std::string& farm_type);

}  // namespace data
