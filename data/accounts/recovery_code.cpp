/*
 * Issues recovery codes and redeems them for a new password. A code is generated with separators
 * for reading, but it is hashed and verified only in its normalised form, so both sides must go
 * through normalise_recovery_code. The slow hash work is done while no connection is held; the row
 * may therefore change between reading and writing, and the conditions in the UPDATE statements,
 * together with the affected row count, decide whether the write still applies.
 */
#include "data/accounts/recovery_code.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "core/random.h"
#include "data/access/session.h"
#include "data/accounts/account_email.h"
#include "data/accounts/attempts.h"
#include "data/accounts/password.h"
#include "data/accounts/password_strength.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Exactly 32 symbols, one for each 5-bit value. I, L and O must stay out, since normalising
// rewrites them and a code containing one would no longer match itself.
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kCodeCharacters = 16;
constexpr char kWrongCode[] = "Email or recovery code is incorrect";

constexpr char kCodeByIdSql[] =
    "SELECT must_change_password, recovery_code_hash FROM users WHERE id = $1";
// Only spends the code that was checked, so two resets racing with one code cannot both win.
constexpr char kResetSql[] =
    "UPDATE users SET password_hash = $1, recovery_code_hash = NULL, must_change_password = 0, "
    "token = NULL, updated_at = $2 WHERE id = $3 AND recovery_code_hash = $4";
// Only fills an empty slot, so a code handed out meanwhile is never replaced unseen.
constexpr char kStoreCodeSql[] =
    "UPDATE users SET recovery_code_hash = $1 WHERE id = $2 AND recovery_code_hash IS NULL";

// Folds a missing row, a NULL column and an empty text into nullopt, so callers treat them all as
// "no code held".
std::optional<std::string> text_of(const ordered_json& row, const char* key) {
  if (!row.is_object()) return std::nullopt;
  auto found = row.find(key);
  if (found == row.end() || !found->is_string() || found->get<std::string>().empty()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

}  // namespace

std::string make_recovery_code() {
  // 16 characters of 5 bits are 80 bits, or 10 bytes, so no bits are left over at the end.
  std::array<unsigned char, kCodeCharacters * 5 / 8> bytes{};
  core::fill_random(bytes.data(), bytes.size());
  std::string code;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    // The first byte gives one character and leaves 3 bits; the second raises that to 11 and gives
    // two more, leaving 1. At most 12 unread bits are ever held, so older bits shifted off the top
    // of the buffer are already used.
    while (bits >= 5) {
      bits -= 5;
      // Counting the dashes, one is due at lengths 4, 9 and 14, which makes 19 characters in all.
      if (!code.empty() && (code.size() + 1) % 5 == 0) code += '-';
      code += kAlphabet[(buffer >> bits) & 0x1f];
    }
  }
  return code;
}

std::string normalise_recovery_code(std::string_view code) {
  std::string normal;
  for (char c : code) {
    if (c == '-' || c == ' ') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Must follow the upper-casing, so that o, i and l are caught too: "ab1o-l2" becomes "AB1012".
    if (c == 'O') c = '0';
    if (c == 'I' || c == 'L') c = '1';
    normal += c;
  }
  return normal;
}

void reset_password_with_recovery_code(DatabaseService& service, const std::string& email,
                                       std::string_view code, std::string_view new_password) {
  // Checked first, so an unacceptable new password neither counts as a failed attempt nor spends
  // the code.
  if (auto broken = password::new_password_error(new_password)) throw std::runtime_error(*broken);
  const std::string given = normalise_recovery_code(code);
  // Repeated wrong codes for this e-mail wait before the next try, as sign-ins do.
  attempts::require_ready(service, attempts::Kind::kRecoveryCode, email);
  ordered_json row;
  {
    auto db = service.getDatabase();
    row = user_row_by_email(*db, email, "id, recovery_code_hash");
  }
  const auto stored = text_of(row, "recovery_code_hash");
  if (!stored) {
    // As slow as a wrong code, so the answer does not tell which accounts exist or hold a code.
    password::verify_nothing(given);
    attempts::record_failure(service, attempts::Kind::kRecoveryCode, email);
    throw std::runtime_error(kWrongCode);
  }
  if (password::verify(given, *stored) == password::Verdict::kMismatch) {
    attempts::record_failure(service, attempts::Kind::kRecoveryCode, email);
    throw std::runtime_error(kWrongCode);
  }
  attempts::record_success(service, attempts::Kind::kRecoveryCode, email);

  const std::string hash = password::hash(new_password);
  auto db = service.getDatabase();
  const auto reset = db->execute(kResetSql, json::array({hash, DatabaseService::now_iso(),
                                                         row["id"].get<std::string>(), *stored}));
  // No row changed means the code was spent or replaced after it was read, so it is answered like
  // a wrong one.
  if (reset.rows_affected != 1) throw std::runtime_error(kWrongCode);
}

ordered_json take_account_notices(DatabaseService& service) {
  std::string user_id;
  ordered_json row;
  {
    auto db = service.getDatabase();
    const auto signed_in = signed_in_user_id(*db);
    if (!signed_in) throw std::runtime_error(kNotAllowed);
    user_id = *signed_in;
    row = api::first_or_null(db->select(kCodeByIdSql, json::array({user_id})));
  }
  if (!row.is_object()) throw std::runtime_error(kNotAllowed);
  // A NULL or non-integer flag reads as false.
  const auto& flag = row["must_change_password"];
  ordered_json notices = {
      {"must_change_password", flag.is_number_integer() && flag.get<long long>() != 0},
      {"recovery_code", nullptr}};
  if (text_of(row, "recovery_code_hash")) return notices;

  // The slow derivation runs before the connection is taken, so it never blocks other callers.
  const std::string code = make_recovery_code();
  const std::string hash = password::hash(normalise_recovery_code(code));
  auto db = service.getDatabase();
  // When another call filled the slot first, this code was never stored and would not work, so
  // recovery_code stays null.
  if (db->execute(kStoreCodeSql, json::array({hash, user_id})).rows_affected == 1) {
    notices["recovery_code"] = code;
  }
  return notices;
}

}  // namespace data
