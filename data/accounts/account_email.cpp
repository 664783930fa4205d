/*
 * Normalises e-mail addresses and looks accounts up in the users table by them. The C++ trimming
 * and lower-casing prepare the bound value, and the SQL expression does the same to the stored
 * column, so a change to one side needs the same change to the other or matches are missed.
 */
#include "data/accounts/account_email.h"

#include "bridge/connection.h"
#include "data/api_support.h"

namespace data {
namespace {

using nlohmann::json;

// SQLite's lower() and trim() touch ASCII only, as normalised_email does.
constexpr char kNormalisedWhere[] = "lower(trim(email, ' ' || char(9, 10, 13))) = $1";

}  // namespace

std::string trimmed_email(std::string_view email) {
  const auto first = email.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = email.find_last_not_of(" \t\r\n");
  return std::string(email.substr(first, last - first + 1));
}

std::string normalised_email(std::string_view email) {
  std::string normal = trimmed_email(email);
  for (char& c : normal) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return normal;
}

nlohmann::ordered_json user_row_by_email(bridge::Connection& db, std::string_view email,
                                         std::string_view columns) {
  const std::string select = "SELECT " + std::string(columns) + " FROM users WHERE ";
  auto exact = db.select(select + "email = $1", json::array({std::string(email)}));
  if (!exact.empty()) return api::first_or_null(std::move(exact));
  return api::first_or_null(
      db.select(select + kNormalisedWhere + " ORDER BY created_at, id LIMIT 1",
                json::array({normalised_email(email)})));
}

bool email_taken(bridge::Connection& db, std::string_view email,
                 const std::optional<std::string>& except_id) {
  const auto rows = db.select(std::string("SELECT id FROM users WHERE ") + kNormalisedWhere,
                              json::array({normalised_email(email)}));
  // Several rows can normalise alike, so the excepted account's own row is passed over and the
  // search goes on.
  for (const auto& row : rows) {
    if (!except_id || row["id"] != *except_id) return true;
  }
  return false;
}

}  // namespace data
