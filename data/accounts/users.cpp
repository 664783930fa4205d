#include "data/accounts/users.h"

#include <exception>
#include <stdexcept>

#include "bridge/transaction.h"
#include "core/log.h"
#include "data/access/session.h"
#include "data/accounts/account_email.h"
#include "data/accounts/attempts.h"
#include "data/accounts/password.h"
#include "data/accounts/password_strength.h"
#include "data/accounts/recovery_code.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Whole-row writes never replace a row: a new account is an insert, an existing one an update of
// the named columns of the signed-in account's own row (never its hashes or session).
constexpr char kUserColumns[] =
    "id, email, full_name, language_pref, token, password_hash, created_at, updated_at";
constexpr char kInsertUserSql[] =
    "INSERT INTO users (id, email, full_name, language_pref, password_hash, created_at, "
    "updated_at) VALUES ($1, $2, $3, COALESCE($4, 'en'), $5, $6, $7)";
constexpr char kUpdateOwnUserSql[] =
    "UPDATE users SET email = COALESCE($2, email), full_name = COALESCE($3, full_name), "
    "language_pref = COALESCE($4, language_pref), updated_at = $5 WHERE id = $1";
constexpr char kUpdateOwnPasswordSql[] =
    "UPDATE users SET password_hash = $2, must_change_password = 0, updated_at = $3 WHERE id = $1";
constexpr char kUserIdSql[] = "SELECT id FROM users WHERE id = $1";
constexpr char kUserByIdSql[] =
    "SELECT id, email, full_name, language_pref, token, password_hash, created_at, updated_at "
    "FROM users WHERE id = $1";
constexpr char kCurrentUserSql[] =
    "SELECT id, email, full_name, language_pref, token, password_hash, created_at, updated_at "
    "FROM users WHERE token IS NOT NULL LIMIT 1";
constexpr char kClearTokensSql[] = "UPDATE users SET token = NULL";
constexpr char kUpdateAuthWithHashSql[] =
    "UPDATE users SET token = $1, password_hash = $2, updated_at = $3 WHERE email = $4";
constexpr char kUpdateAuthSql[] = "UPDATE users SET token = $1, updated_at = $2 WHERE email = $3";
constexpr char kSetTokenSql[] = "UPDATE users SET token = $1, updated_at = $2 WHERE id = $3";
// One account is signed in at a time: a new session ends any other.
constexpr char kEndOtherSessionsSql[] =
    "UPDATE users SET token = NULL WHERE token IS NOT NULL AND id != $1";
// Only replaces the digest that was verified, never a hash changed in the meantime.
constexpr char kRehashSql[] =
    "UPDATE users SET password_hash = $1 WHERE id = $2 AND password_hash = $3";
constexpr char kChangePasswordSql[] =
    "UPDATE users SET password_hash = $1, must_change_password = 0, updated_at = $2 WHERE id = $3";
constexpr char kStoreRecoveryCodeSql[] = "UPDATE users SET recovery_code_hash = $1 WHERE id = $2";
constexpr char kMustChangeSql[] = "UPDATE users SET must_change_password = 1 WHERE id = $1";

void require_new_password_rules(std::string_view password) {
  if (auto broken = password::new_password_error(password)) throw std::runtime_error(*broken);
}

ordered_json user_by_email(bridge::Connection& connection, std::string_view email) {
  return user_row_by_email(connection, email, kUserColumns);
}

// A caller may hand over a hash, never a password stored as one.
void require_stored_form(const std::optional<std::string>& hash) {
  if (hash && !hash->empty() && !password::is_stored_form(*hash)) {
    throw std::invalid_argument(
        "invalid value for password_hash: expected a hash made by hashPassword");
  }
}

// What the page may see of a user row: everything but the password hash.
ordered_json without_hash(ordered_json row) {
  if (row.is_object()) row.erase("password_hash");
  return row;
}

// The record's text field, or nullopt; a present field of another type is refused.
std::optional<std::string> text_of(const json& user, const char* name) {
  return api::text_field(user, name);
}

std::string required_id(const json& user) {
  if (!user.is_object()) throw std::invalid_argument("invalid value for user: expected an object");
  const auto id = api::text_field(user, "id");
  if (!id || id->empty()) throw std::invalid_argument("invalid value for id: expected text");
  return *id;
}

// The account's e-mail as stored: trimmed, and not one another account has (in any case).
std::optional<std::string> checked_email(bridge::Connection& db, const json& user,
                                         const std::optional<std::string>& own_id) {
  const auto email = text_of(user, "email");
  if (!email) return std::nullopt;
  const std::string address = trimmed_email(*email);
  if (address.empty()) throw std::invalid_argument("Enter a valid e-mail address");
  if (email_taken(db, address, own_id)) throw std::runtime_error(kEmailTaken);
  return address;
}

// Updates the named columns of the signed-in account's own row; nothing else, nobody else's.
void update_own_user_on(bridge::Connection& db, const json& user) {
  const std::string id = required_id(user);
  if (signed_in_user_id(db) != id) throw std::runtime_error(kNotAllowed);
  const auto email = checked_email(db, user, id);
  const std::string now = DatabaseService::now_iso();
  db.execute(kUpdateOwnUserSql,
             json::array({id, api::nullable(email),
                          api::nullable(api::nonempty_text_field(user, "full_name")),
                          api::nullable(api::nonempty_text_field(user, "language_pref")), now}));
}

std::string stored_hash(const ordered_json& row) {
  auto found = row.find("password_hash");
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string hash_password(std::string_view password) { return password::sha256_hex(password); }

void save_user(DatabaseService& service, const json& user) {
  auto db = service.getDatabase();
  update_own_user_on(*db, user);
}

ordered_json get_user_by_email(DatabaseService& service, const std::string& email) {
  auto db = service.getDatabase();
  ordered_json row = user_by_email(*db, email);
  if (!row.is_object()) return nullptr;
  // Signed out, only the account whose password was just accepted is answered: no caller learns
  // which e-mails have accounts, or their ids.
  if (!signed_in_user_id(*db) && !holds_sign_in(service, row["id"].get<std::string>())) {
    return nullptr;
  }
  return without_hash(std::move(row));
}

ordered_json get_current_user(DatabaseService& service) {
  auto db = service.getDatabase();
  return without_hash(api::first_or_null(db->select(kCurrentUserSql)));
}

void clear_user_tokens(DatabaseService& service) {
  auto db = service.getDatabase();
  db->execute(kClearTokensSql);
}

void save_user_with_password(DatabaseService& service, json user, std::string_view password) {
  const std::string id = required_id(user);
  require_new_password_rules(password);
  const std::string hash = password::hash(password);
  auto db = service.getDatabase();
  bridge::Transaction transaction(*db);
  update_own_user_on(*db, user);
  db->execute(kUpdateOwnPasswordSql, json::array({id, hash, DatabaseService::now_iso()}));
  transaction.commit();
}

void update_user_auth(DatabaseService& service, const std::string& email, const std::string& token,
                      const std::optional<std::string>& password_hash) {
  if (password_hash && !password::is_stored_form(*password_hash)) {
    throw std::invalid_argument("invalid passwordHash: expected a hash made by hashPassword");
  }
  const std::string now = DatabaseService::now_iso();
  auto db = service.getDatabase();
  if (password_hash) {
    db->execute(kUpdateAuthWithHashSql, json::array({token, *password_hash, now, email}));
  } else {
    db->execute(kUpdateAuthSql, json::array({token, now, email}));
  }
}

void create_user_if_not_exists(DatabaseService& service, const json& user,
                               const std::optional<std::string>& password) {
  const std::string id = required_id(user);
  const auto email = text_of(user, "email");
  if (!email || normalised_email(*email).empty()) {
    throw std::invalid_argument("invalid value for email: expected text");
  }
  require_stored_form(api::nonempty_text_field(user, "password_hash"));
  // The slow derivation runs before the connection is taken, so it never blocks other callers.
  std::optional<std::string> hash = api::nonempty_text_field(user, "password_hash");
  if (password) {
    require_new_password_rules(*password);
    hash = password::hash(*password);
  }
  auto db = service.getDatabase();
  const auto signed_in = signed_in_user_id(*db);
  // Only creates: an existing account is never written. The caller's own is answered unchanged.
  if (!db->select(kUserIdSql, json::array({id})).empty()) {
    if (signed_in == id) return;
    throw std::runtime_error(kNotAllowed);
  }
  if (email_taken(*db, *email)) {
    const auto own = user_by_email(*db, *email);
    if (signed_in && own.is_object() && own["id"] == *signed_in) return;
    throw std::runtime_error(kEmailTaken);
  }
  const std::string now = DatabaseService::now_iso();
  db->execute(
      kInsertUserSql,
      json::array({id, trimmed_email(*email), api::text_field(user, "full_name").value_or(""),
                   api::nullable(api::nonempty_text_field(user, "language_pref")),
                   api::nullable(hash), api::text_field(user, "created_at").value_or(now),
                   api::text_field(user, "updated_at").value_or(now)}));
}

bool verify_user_credentials(DatabaseService& service, const std::string& email,
                             std::string_view password) {
  // Repeated failures for this e-mail wait before the next try (attempts.h).
  attempts::require_ready(service, attempts::Kind::kSignIn, email);
  ordered_json user;
  {
    auto db = service.getDatabase();
    user = user_by_email(*db, email);
  }
  const std::string stored = user.is_null() ? std::string() : stored_hash(user);
  if (stored.empty()) {
    // As slow as a wrong password, so the answer's timing does not tell which accounts exist.
    password::verify_nothing(password);
    attempts::record_failure(service, attempts::Kind::kSignIn, email);
    return false;
  }

  const password::Verdict verdict = password::verify(password, stored);
  if (verdict == password::Verdict::kMismatch) {
    attempts::record_failure(service, attempts::Kind::kSignIn, email);
    return false;
  }
  attempts::record_success(service, attempts::Kind::kSignIn, email);
  grant_sign_in(service, user["id"].get<std::string>());
  if (password::new_password_error(password)) {
    // Set before today's rules: the account keeps working and is asked for a better password.
    auto db = service.getDatabase();
    db->execute(kMustChangeSql, json::array({user["id"].get<std::string>()}));
  }
  if (verdict == password::Verdict::kMatchOutdated) {
    // The password is at hand only now, so this is the moment to retire the older form.
    // Failing to do so must not refuse a correct sign-in.
    try {
      const std::string upgraded = password::hash(password);
      auto db = service.getDatabase();
      db->execute(kRehashSql, json::array({upgraded, user["id"].get<std::string>(), stored}));
    } catch (const std::exception& e) {
      logging::warn(std::string("Could not upgrade password hash: ") + e.what());
    }
  }
  return true;
}

ordered_json create_local_user(DatabaseService& service, const std::string& email,
                               std::string_view password, const std::string& full_name) {
  require_new_password_rules(password);
  const std::string now = DatabaseService::now_iso();
  const std::string hash = password::hash(password);
  const std::string recovery_code = make_recovery_code();
  const std::string recovery_hash = password::hash(normalise_recovery_code(recovery_code));
  const std::string token = DatabaseService::random_uuid();
  const std::string address = trimmed_email(email);
  if (address.empty()) throw std::invalid_argument("Enter a valid e-mail address");
  ordered_json user = {{"id", DatabaseService::random_uuid()},
                       {"email", address},
                       {"full_name", full_name},
                       {"language_pref", "en"},
                       {"token", token},
                       {"password_hash", hash},
                       {"created_at", now},
                       {"updated_at", now}};
  auto db = service.getDatabase();
  // "OWNER@F.GH" beside "owner@f.gh" would be a second account for one address.
  if (email_taken(*db, address)) throw std::runtime_error(kEmailTaken);
  bridge::Transaction transaction(*db);
  db->execute(kInsertUserSql, json::array({user["id"], address, full_name, "en", hash, now, now}));
  db->execute(kSetTokenSql, json::array({token, now, user["id"]}));
  db->execute(kStoreRecoveryCodeSql, json::array({recovery_hash, user["id"].get<std::string>()}));
  db->execute(kEndOtherSessionsSql, json::array({user["id"].get<std::string>()}));
  transaction.commit();
  grant_sign_in(service, user["id"].get<std::string>());
  // Shown this once; only its hash is kept.
  ordered_json answer = without_hash(std::move(user));
  answer["recovery_code"] = recovery_code;
  return answer;
}

std::string set_user_session_token(DatabaseService& service, const std::string& user_id) {
  const std::string token = DatabaseService::random_uuid();
  const std::string now = DatabaseService::now_iso();
  auto db = service.getDatabase();
  // A session starts only after this process checked the password (or made the account);
  // the signed-in account may renew its own.
  if (!take_sign_in(service, user_id) && signed_in_user_id(*db) != user_id) {
    throw std::runtime_error(kNotAllowed);
  }
  bridge::Transaction transaction(*db);
  db->execute(kSetTokenSql, json::array({token, now, user_id}));
  db->execute(kEndOtherSessionsSql, json::array({user_id}));
  transaction.commit();
  return token;
}

void change_user_password(DatabaseService& service, const std::string& user_id,
                          std::string_view current_password, std::string_view new_password) {
  ordered_json user;
  {
    auto db = service.getDatabase();
    user = api::first_or_null(db->select(kUserByIdSql, json::array({user_id})));
  }
  if (user.is_null()) throw std::runtime_error("User not found");
  const std::string stored = stored_hash(user);
  if (stored.empty() ||
      password::verify(current_password, stored) == password::Verdict::kMismatch) {
    throw std::runtime_error("Current password is incorrect");
  }
  if (auto broken = password::requirement_error(new_password)) throw std::runtime_error(*broken);
  require_new_password_rules(new_password);

  const std::string hash = password::hash(new_password);
  const std::string now = DatabaseService::now_iso();
  auto db = service.getDatabase();
  db->execute(kChangePasswordSql, json::array({hash, now, user_id}));
}

}  // namespace data
