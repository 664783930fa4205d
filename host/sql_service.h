// "plugin:sql|load/execute/select/close": the page's SQL access, straight onto the bridge.
#pragma once

namespace bridge {
class Bridge;
}
namespace ipc {
class Dispatcher;
}

namespace host {

void register_sql_service(ipc::Dispatcher& dispatcher, bridge::Bridge& bridge);

}  // namespace host
