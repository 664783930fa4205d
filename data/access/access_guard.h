// Puts farm_scope's check in front of every "plugin:data|" call of a dispatcher.
#pragma once

namespace ipc {
class Dispatcher;
}

namespace data {

class DatabaseService;

inline constexpr char kOtherAccount[] = "Another account signed in on this computer";

// Also checks the account each call names (ipc::Caller): a call naming an account other than the
// signed-in one is refused with kOtherAccount, and so is a data operation that acts as an account
// from a page that names nobody while someone is signed in. The page then shows the sign-in.
void guard_data_api(ipc::Dispatcher& dispatcher, DatabaseService& service);

}  // namespace data
