// The four roles an account can hold on a farm, in order of what they may do. The table of which
// operation needs which role is in farm_scope.cpp; what a role may do to other people's access is
// here, so the people operations and the guard agree.
#pragma once

#include <string_view>

namespace data {

inline constexpr char kOwnerRole[] = "OWNER";
inline constexpr char kManagerRole[] = "MANAGER";
inline constexpr char kWorkerRole[] = "WORKER";
inline constexpr char kViewerRole[] = "VIEWER";

// OWNER 3, MANAGER 2, WORKER 1; VIEWER and anything unknown 0 (read only).
constexpr int role_rank(std::string_view role) {
  if (role == kOwnerRole) return 3;
  if (role == kManagerRole) return 2;
  if (role == kWorkerRole) return 1;
  return 0;
}

// True for the roles that can be given: MANAGER, WORKER, VIEWER. OWNER passes only by hand-over.
constexpr bool is_grantable_role(std::string_view role) {
  return role == kManagerRole || role == kWorkerRole || role == kViewerRole;
}

// An owner manages everyone's access; a manager only the roles below its own, and gives only those.
constexpr bool may_manage(std::string_view actor, std::string_view role) {
  return role_rank(actor) == role_rank(kOwnerRole) ||
         (role_rank(actor) == role_rank(kManagerRole) && role_rank(role) < role_rank(actor));
}

}  // namespace data
