#include "data/access/session.h"

#include <chrono>
#include <map>
#include <mutex>

#include "bridge/connection.h"
#include "data/api_support.h"

namespace data {
namespace {

using nlohmann::json;

constexpr char kSignedInSql[] = "SELECT id FROM users WHERE token IS NOT NULL LIMIT 1";
// Long enough for the page's three calls of a sign-in, short enough that a grant left unused by
// a sign-in that failed half-way does not linger.
constexpr auto kGrantLifetime = std::chrono::minutes(2);

struct Grant {
  std::string user_id;
  std::chrono::steady_clock::time_point at;
};

// One pending sign-in per service: the process serves one person's window.
std::mutex g_mutex;
std::map<const DatabaseService*, Grant> g_grants;  // guarded by g_mutex

}  // namespace

std::optional<std::string> signed_in_user_id(bridge::Connection& db) {
  const auto row = api::first_or_null(db.select(kSignedInSql));
  if (!row.is_object() || !row["id"].is_string()) return std::nullopt;
  return row["id"].get<std::string>();
}

void grant_sign_in(const DatabaseService& service, const std::string& user_id) {
  std::lock_guard lock(g_mutex);
  g_grants[&service] = Grant{user_id, std::chrono::steady_clock::now()};
}

bool take_sign_in(const DatabaseService& service, const std::string& user_id) {
  std::lock_guard lock(g_mutex);
  auto found = g_grants.find(&service);
  if (found == g_grants.end() || found->second.user_id != user_id) return false;
  const bool fresh = std::chrono::steady_clock::now() - found->second.at < kGrantLifetime;
  g_grants.erase(found);
  return fresh;
}

bool holds_sign_in(const DatabaseService& service, const std::string& user_id) {
  std::lock_guard lock(g_mutex);
  auto found = g_grants.find(&service);
  return found != g_grants.end() && found->second.user_id == user_id &&
         std::chrono::steady_clock::now() - found->second.at < kGrantLifetime;
}

}  // namespace data
