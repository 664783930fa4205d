// "plugin:sql|load/execute/select/close": raw SQL on the bridge. The page gets it only when
// ploverly runs with --allow-page-sql (development); otherwise the names answer a refusal, and
// the host's own code reaches the bridge directly.
#pragma once

#include <cstddef>

namespace bridge {
class Bridge;
}
namespace ipc {
class Dispatcher;
}

namespace host {

// Longest text or blob a page statement may make, and what one select may answer.
inline constexpr int kPageSqlMaxLength = 16 * 1024 * 1024;
inline constexpr std::size_t kPageSqlMaxRows = 100'000;
inline constexpr std::size_t kPageSqlMaxAnswerBytes = 64 * 1024 * 1024;

void register_sql_service(ipc::Dispatcher& dispatcher, bridge::Bridge& bridge);

// The same names, each refusing with a text that says how to turn raw SQL on.
void register_sql_refusal(ipc::Dispatcher& dispatcher);

}  // namespace host
