// People operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/farms/people.h"

namespace data {

// The handlers only unpack arguments; the role rules are applied in the functions they call.
// Listing, granting and creating answer with rows, while changing, withdrawing and transferring
// answer null, so a client showing the list has to fetch it again after those.
void register_people_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using api::required_arg;
  using api::string_arg;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "listFarmPeople", {required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return list_farm_people(service, string_arg(args, "farmId"));
           });
  // The person is named by e-mail because they may not be on the farm's list yet. The later calls
  // use userId, which listFarmPeople returns as user_id.
  api::add(dispatcher, "grantFarmAccess",
           {required_arg("farmId"), required_arg("email"), required_arg("role")},
           [&service](const json& args) -> ordered_json {
             return grant_farm_access(service, string_arg(args, "farmId"),
                                      string_arg(args, "email"), string_arg(args, "role"));
           });
  // The five values are all strings, so the compiler cannot notice two of them swapped. Keep the
  // order of create_farm_account: farm, name, e-mail, password, role.
  api::add(dispatcher, "createFarmAccount",
           {required_arg("farmId"), required_arg("fullName"), required_arg("email"),
            required_arg("password"), required_arg("role")},
           [&service](const json& args) -> ordered_json {
             return create_farm_account(service, string_arg(args, "farmId"),
                                        string_arg(args, "fullName"), string_arg(args, "email"),
                                        string_arg(args, "password"), string_arg(args, "role"));
           });
  api::add(dispatcher, "changeFarmAccess",
           {required_arg("farmId"), required_arg("userId"), required_arg("role")},
           [&service](const json& args) -> ordered_json {
             change_farm_access(service, string_arg(args, "farmId"), string_arg(args, "userId"),
                                string_arg(args, "role"));
             return nullptr;
           });
  api::add(dispatcher, "withdrawFarmAccess", {required_arg("farmId"), required_arg("userId")},
           [&service](const json& args) -> ordered_json {
             withdraw_farm_access(service, string_arg(args, "farmId"), string_arg(args, "userId"));
             return nullptr;
           });
  // userId names the new owner. The present owner is not an argument: it is the signed-in account.
  api::add(dispatcher, "transferFarmOwnership", {required_arg("farmId"), required_arg("userId")},
           [&service](const json& args) -> ordered_json {
             transfer_farm_ownership(service, string_arg(args, "farmId"),
                                     string_arg(args, "userId"));
             return nullptr;
           });
}

}  // namespace data
