// Who changed which record, and when: the change_log table, written by triggers on the tables
// whose pages show it (tasks, stock items, sales). The account is the one holding the session
// token when the row is written, so every way of writing (data operations, the page's SQL bridge)
// records it, inside the same transaction as the change itself. Idempotent.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

void ensure_change_log(bridge::Connection& connection);

}  // namespace schema
