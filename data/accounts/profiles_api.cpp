// User profile operations on the call channel.
#include "data/accounts/profiles.h"
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"

namespace data {

// Adds the four profile operations to the dispatcher. Each handler pulls its named arguments out
// of the JSON and forwards them to the function in profiles.h that does the work, so rules about
// profiles belong there. The handlers capture `service` by reference, so it must outlive every
// call made through them.
void register_profiles_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  // A user without a profile is answered with JSON null, not an error.
  api::add(dispatcher, "getUserProfile", {api::required_arg("userId")},
           [&service](const json& args) -> ordered_json {
             return get_user_profile(service, api::string_arg(args, "userId"));
           });

  api::add(dispatcher, "saveUserProfile", {api::required_arg("profile", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             save_user_profile(service, api::object_arg(args, "profile"));
             // The save has no result, so the caller receives JSON null on success.
             return nullptr;
           });

  api::add(dispatcher, "createUserProfile",
           {api::required_arg("userId"), api::required_arg("fullName")},
           [&service](const json& args) -> ordered_json {
             return create_user_profile(service, api::string_arg(args, "userId"),
                                        api::string_arg(args, "fullName"));
           });

  // fullName is required even when the profile exists, because only the lookup inside reveals
  // whether it is needed.
  api::add(dispatcher, "getOrCreateUserProfile",
           {api::required_arg("userId"), api::required_arg("fullName")},
           [&service](const json& args) -> ordered_json {
             return get_or_create_user_profile(service, api::string_arg(args, "userId"),
                                               api::string_arg(args, "fullName"));
           });
}

}  // namespace data
