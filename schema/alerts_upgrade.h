// The farm alerts' own table (who dismissed which alert for which day) and the indexes that let
// each alert query read only the rows near today. Applied with the other runtime upgrades.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

// CREATE ... IF NOT EXISTS for each; one that fails (a table missing or of an older shape) is
// left for the next start. Never throws.
void create_alert_tables(bridge::Connection& connection);

}  // namespace schema
