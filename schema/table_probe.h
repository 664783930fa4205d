// What the open file's schema holds, for upgrades that must not assume a table or column exists.
#pragma once

#include <string_view>

namespace bridge {
class Connection;
}

namespace schema {

bool table_exists(bridge::Connection& connection, std::string_view table);

// `table` is always one of the upgrades' own constants: PRAGMA takes no parameters.
bool has_column(bridge::Connection& connection, std::string_view table, std::string_view column);

}  // namespace schema
