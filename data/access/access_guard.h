// Puts farm_scope's check in front of every "plugin:data|" call of a dispatcher.
#pragma once

namespace ipc {
class Dispatcher;
}

namespace data {

class DatabaseService;

void guard_data_api(ipc::Dispatcher& dispatcher, DatabaseService& service);

}  // namespace data
