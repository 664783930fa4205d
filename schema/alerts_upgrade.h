// The farm alerts' own tables (who dismissed which alert for which day, each account's alert
// choices) and the indexes that let each alert query read only the rows near today.
#pragma once

namespace schema {

// One script of CREATE ... IF NOT EXISTS statements; a schema step.
extern const char kCreateAlertTablesSql[];

}  // namespace schema
