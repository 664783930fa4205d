// Local accounts on a real database: registration and sign-in, exact e-mail matching, salted
// password storage with the upgrade of old unsalted digests, the password change, and the
// operations as the page calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/dispatcher.h"
#include "data/accounts/attempts.h"
#include "data/accounts/password.h"
#include "data/accounts/password_strength.h"
#include "data/accounts/recovery_code.h"
#include "data/accounts/users.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::keys_of;

// The page's view of a user: never the password hash.
const std::vector<std::string> kUserColumns = {"id",    "email",      "full_name", "language_pref",
                                               "token", "created_at", "updated_at"};

// Accepts only Argon2id with exactly these cost settings, so raising the cost means changing this
// prefix too. A null, as stored for an account without a hash, gives false.
bool is_salted_hash(const ordered_json& value) {
  return value.is_string() &&
         value.get<std::string>().starts_with("$argon2id$v=19$m=19456,t=2,p=1$");
}

// Runs each test on its own database. Rows are planted and read with plain SQL next to the
// operations under test, so a test can set up states the operations refuse to create and can see
// columns they do not return.
struct UsersTest : ::testing::Test {
  // The row as the page sees it (no hash), read directly: getUserByEmail answers signed-out
  // callers nothing.
  ordered_json user_row(const std::string& email) {
    ordered_json rows = db.select(
        "SELECT id, email, full_name, language_pref, token, created_at, updated_at FROM users "
        "WHERE email = $1",
        {email});
    // A missing account gives a JSON null, so a comparison fails cleanly where indexing an empty
    // result would not. The columns are selected in the order of kUserColumns because ordered_json
    // objects with another key order compare unequal.
    return rows.empty() ? ordered_json() : rows[0];
  }
  // The hash as stored, which no operation returns.
  ordered_json stored_hash(const std::string& email) {
    ordered_json rows = db.select("SELECT password_hash FROM users WHERE email = $1", {email});
    return rows.empty() ? ordered_json() : rows[0]["password_hash"];
  }
  ordered_json tokens() { return db.select("SELECT email, token FROM users ORDER BY email"); }
  // Makes a record with a new random id and a fixed timestamp in the past, so that a later write
  // to updated_at can be told from the planted value. The empty default hash becomes NULL once
  // planted.
  ordered_json plain_user(const std::string& email, const std::string& password_hash = "") {
    return {{"id", data::DatabaseService::random_uuid()},
            {"email", email},
            {"full_name", "Plain"},
            {"language_pref", "en"},
            {"token", ""},
            {"password_hash", password_hash},
            {"created_at", "2024-01-01T00:00:00.000Z"},
            {"updated_at", "2024-01-01T00:00:00.000Z"}};
  }

  // An account row as an earlier version or another process left it: written directly, since
  // no operation writes another account's row or a hash handed over.
  void plant(const ordered_json& user) {
    const std::string hash = user.value("password_hash", "");
    // The token is left out of the insert, so a planted account starts signed out whatever its
    // record says. The fifth parameter is used twice, which makes both timestamps equal.
    db.execute(
        "INSERT INTO users (id, email, full_name, language_pref, password_hash, created_at, "
        "updated_at) VALUES ($1, $2, $3, 'en', $4, $5, $5)",
        nlohmann::json::array({user["id"], user["email"], user["full_name"],
                               hash.empty() ? nlohmann::json(nullptr) : nlohmann::json(hash),
                               user["created_at"]}));
  }

  void sign_in_as(const std::string& id) {
    // The CASE has no ELSE, so each other row gets NULL: one statement signs this account in and
    // all the others out.
    db.execute("UPDATE users SET token = CASE WHEN id = $1 THEN 'session' END",
               nlohmann::json::array({id}));
  }

  testing_support::DataDb db;
  // Refers into db, which therefore has to be declared first.
  data::DatabaseService& service = db.service;
};

TEST_F(UsersTest, RegisterSignInTwiceAndSignOut) {
  ordered_json ama = data::create_local_user(service, "ama@farm.gh", "Yam harvest 1", "Ama");
  // The recovery code is in this answer only.
  EXPECT_EQ(ama["recovery_code"].get<std::string>().size(), 19u);
  // The code is taken out of the answer before it is compared, because neither the stored row as
  // read here nor the current user carries it.
  ama.erase("recovery_code");
  EXPECT_EQ(keys_of(ama), kUserColumns);
  EXPECT_EQ(ama["email"], "ama@farm.gh");
  EXPECT_EQ(ama["full_name"], "Ama");
  EXPECT_EQ(ama["language_pref"], "en");
  EXPECT_EQ(ama["token"].get<std::string>().size(), 36u);
  EXPECT_TRUE(is_salted_hash(stored_hash("ama@farm.gh")));
  EXPECT_EQ(ama["created_at"], ama["updated_at"]);
  // The stored row is the returned record, and the new account is the signed-in one.
  EXPECT_EQ(user_row("ama@farm.gh"), ama);
  EXPECT_EQ(data::get_current_user(service), ama);

  EXPECT_TRUE(data::verify_user_credentials(service, "ama@farm.gh", "Yam harvest 1"));
  // A trailing space or a different case makes another password; only e-mail addresses are matched
  // loosely.
  EXPECT_FALSE(data::verify_user_credentials(service, "ama@farm.gh", "Yam harvest 1 "));
  EXPECT_FALSE(data::verify_user_credentials(service, "ama@farm.gh", "yam harvest 1"));
  EXPECT_FALSE(data::verify_user_credentials(service, "nobody@farm.gh", "Yam harvest 1"));

  // A second account without a session shows that setting a token for one account leaves the other
  // at null.
  plant(plain_user("kofi@farm.gh"));
  const std::string id = ama["id"];
  const std::string first = data::set_user_session_token(service, id);
  const std::string second = data::set_user_session_token(service, id);
  // Signing in again replaces the token, so the first one no longer appears in the table.
  EXPECT_NE(first, second);
  EXPECT_EQ(tokens(), (ordered_json{{{"email", "ama@farm.gh"}, {"token", second}},
                                    {{"email", "kofi@farm.gh"}, {"token", nullptr}}}));

  data::clear_user_tokens(service);
  EXPECT_TRUE(data::get_current_user(service).is_null());
  EXPECT_EQ(tokens(), (ordered_json{{{"email", "ama@farm.gh"}, {"token", nullptr}},
                                    {{"email", "kofi@farm.gh"}, {"token", nullptr}}}));
}

TEST_F(UsersTest, EmailsCompareTrimmedAndWithoutCase) {
  plant(plain_user("esi@farm.gh"));
  // The inner try checks the message and throws on, so that the outer macro can still check the
  // type.
  EXPECT_THROW(
      {
        try {
          data::create_local_user(service, "esi@farm.gh", "Esi#pass1", "Esi again");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "An account with this email already exists");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(user_row("esi@farm.gh")["full_name"], "Plain");
  // Another case or surrounding spaces name the same account: no second account for it.
  for (const char* lookalike : {"Esi@farm.gh", " ESI@FARM.GH ", "esi@Farm.GH"}) {
    EXPECT_EQ(testing_support::error_of(
                  [&] { data::create_local_user(service, lookalike, "Esi#pass1", "Upper Esi"); }),
              "An account with this email already exists")
        << lookalike;
  }
  // Counts the rows as well, because a refusal that came after an insert would leave the same
  // message and an extra account.
  EXPECT_EQ(db.select("SELECT id FROM users").size(), 1u);

  // Look-alikes an earlier version let in keep signing in, each with its own password.
  ordered_json upper = plain_user("Esi@farm.gh", data::password::hash("Upper#pass1"));
  plant(upper);
  db.execute("UPDATE users SET password_hash = $1 WHERE email = 'esi@farm.gh'",
             nlohmann::json::array({data::password::hash("Lower#pass1")}));
  EXPECT_TRUE(data::verify_user_credentials(service, "Esi@farm.gh", "Upper#pass1"));
  EXPECT_TRUE(data::verify_user_credentials(service, "esi@farm.gh", "Lower#pass1"));
  // A sign-in in another case or with spaces finds the account.
  plant(plain_user("kofi@farm.gh", data::password::hash("Kofi#pass1")));
  EXPECT_TRUE(data::verify_user_credentials(service, " KOFI@Farm.GH ", "Kofi#pass1"));
}

TEST_F(UsersTest, StoredHashesAreSaltedAndNeverTheBareDigest) {
  // Without a salt the same text gives the same digest every time, which is what lets the other
  // tests build old rows with this function.
  EXPECT_EQ(data::hash_password("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  // Three accounts share one password and reach the table by three different operations. Were the
  // salt missing or fixed, the stored values would be equal and the comparisons at the end would
  // fail.
  const std::string password = "Same password";
  data::create_local_user(service, "a@x", password, "A");
  const ordered_json b = plain_user("b@x");
  plant(b);
  // Saving goes through for the signed-in account, and creating a@x has just made that one
  // current, so b has to take over first.
  sign_in_as(b["id"]);
  data::save_user_with_password(service, b, password);
  data::create_user_if_not_exists(service, plain_user("c@x"), password);
  std::vector<std::string> hashes;
  for (const char* email : {"a@x", "b@x", "c@x"}) {
    const ordered_json stored = stored_hash(email);
    EXPECT_TRUE(is_salted_hash(stored)) << email;
    EXPECT_NE(stored, data::hash_password(password)) << email;
    hashes.push_back(stored);
  }
  EXPECT_NE(hashes[0], hashes[1]);
  EXPECT_NE(hashes[1], hashes[2]);
  EXPECT_TRUE(data::verify_user_credentials(service, "b@x", password));
}

TEST_F(UsersTest, LegacyDigestSignsInOnceAndIsReplacedBySaltedHash) {
  const std::string digest = data::hash_password("Old secret");
  plant(plain_user("old@x", digest));
  const ordered_json before = user_row("old@x");
  EXPECT_EQ(stored_hash("old@x"), digest);

  // A failed attempt must not trigger the upgrade; otherwise the wrong password would be hashed
  // and stored as the new one.
  EXPECT_FALSE(data::verify_user_credentials(service, "old@x", "old secret"));
  EXPECT_EQ(user_row("old@x"), before);

  EXPECT_TRUE(data::verify_user_credentials(service, "old@x", "Old secret"));
  const ordered_json upgraded = stored_hash("old@x");
  EXPECT_TRUE(is_salted_hash(upgraded));
  // The upgrade replaces the stored form, not the password, so it does not count as a change to
  // the account.
  EXPECT_EQ(user_row("old@x")["updated_at"], before["updated_at"]);
  EXPECT_TRUE(data::verify_user_credentials(service, "old@x", "Old secret"));
  // A second rehash would draw a new salt and give a different string, so equality proves that the
  // current form was left alone.
  EXPECT_EQ(stored_hash("old@x"), upgraded);
}

TEST_F(UsersTest, AccountWithoutHashNeverVerifies) {
  data::create_user_if_not_exists(service, plain_user("nohash@x"), std::nullopt);
  EXPECT_TRUE(stored_hash("nohash@x").is_null());
  EXPECT_TRUE(user_row("nohash@x")["token"].is_null());
  // The empty attempt matters: a missing hash must not be taken for an empty password.
  for (const char* attempt : {"", "anything"}) {
    EXPECT_FALSE(data::verify_user_credentials(service, "nohash@x", attempt)) << attempt;
  }
  // An existing email is refused and left alone.
  ordered_json other = plain_user("nohash@x");
  other["full_name"] = "Someone else";
  EXPECT_EQ(testing_support::error_of([&] {
              data::create_user_if_not_exists(service, other, std::string("Other#pass1"));
            }),
            "An account with this email already exists");
  EXPECT_EQ(user_row("nohash@x")["full_name"], "Plain");
  EXPECT_TRUE(stored_hash("nohash@x").is_null());
}

TEST_F(UsersTest, UpdateUserAuthStoresTokensAndOnlyRealHashes) {
  plant(plain_user("auth@x"));
  // Without a hash only the token is stored; the missing hash stays NULL and is not turned into an
  // empty string.
  data::update_user_auth(service, "auth@x", "token-1", std::nullopt);
  EXPECT_EQ(user_row("auth@x")["token"], "token-1");
  EXPECT_TRUE(stored_hash("auth@x").is_null());
  for (const std::string& hash :
       {data::hash_password("Secret#1"), data::password::hash("Secret#1")}) {
    data::update_user_auth(service, "auth@x", "token-2", hash);
    EXPECT_EQ(user_row("auth@x")["token"], "token-2");
    // Has to come before the sign-in on the next line. In the first round the stored value is the
    // old digest, and a successful sign-in replaces it with a salted hash, after which this
    // comparison would fail.
    EXPECT_EQ(stored_hash("auth@x"), hash);
    EXPECT_TRUE(data::verify_user_credentials(service, "auth@x", "Secret#1"));
  }
  EXPECT_NE(user_row("auth@x")["updated_at"], "2024-01-01T00:00:00.000Z");

  // A password handed over as its own hash, or anything else, is refused and nothing changes.
  const ordered_json before = stored_hash("auth@x");
  // The values are a plain password, an empty text, an Argon2 string cut short, one asking for far
  // too much memory, and a digest of the right length that ends in "g", which is no hex digit.
  // Accepting one of these would leave an account whose password can no longer be checked.
  for (const std::string& text :
       {std::string("Secret#1"), std::string(""), std::string("$argon2id$v=19$m=19456"),
        std::string("$argon2id$v=19$m=99999999,t=2,p=1$AAAAAAAAAAAAAAAAAAAAAA$AAAA"),
        data::hash_password("x").substr(1) + "g"}) {
    EXPECT_THROW(data::update_user_auth(service, "auth@x", "token-3", text), std::invalid_argument)
        << text;
  }
  EXPECT_EQ(stored_hash("auth@x"), before);
  // The token was sent in the same call as the refused hash, so finding the old one shows that the
  // call stores both or neither.
  EXPECT_EQ(user_row("auth@x")["token"], "token-2");
}

// Older forms sign in and are replaced by Argon2id on that sign-in; a wrong password changes
// nothing.
TEST_F(UsersTest, ScryptAndDigestAccountsAreUpgradedOnSignIn) {
  const std::string scrypt =
      "scrypt$15$8$1$BP11KrVO88nT8ZJPCX9V5g==$UuUnGtizH8b+jZyTuw0oGnNeXhVtcPoPL9V0s1sc3cY=";
  // Checks the sample by itself first, so a failure below points to the sign-in and not to the
  // stored value. The verdict separates a match in an old form, which calls for a new hash, from a
  // plain match.
  ASSERT_EQ(data::password::verify("Old secret", scrypt), data::password::Verdict::kMatchOutdated);
  plant(plain_user("s@x", scrypt));
  plant(plain_user("d@x", data::hash_password("Old secret")));
  for (const char* email : {"s@x", "d@x"}) {
    EXPECT_FALSE(data::verify_user_credentials(service, email, "old secret")) << email;
    // Read between the wrong and the right attempt, to pin the upgrade to the successful one.
    EXPECT_FALSE(is_salted_hash(stored_hash(email))) << email;
    EXPECT_TRUE(data::verify_user_credentials(service, email, "Old secret")) << email;
    EXPECT_TRUE(is_salted_hash(stored_hash(email))) << email;
    // This sign-in runs against the replaced hash and so proves that it was made from the same
    // password.
    EXPECT_TRUE(data::verify_user_credentials(service, email, "Old secret")) << email;
  }
}

// An unknown e-mail once answered in a fraction of a millisecond against a real hash's tens.
TEST_F(UsersTest, UnknownAccountsCostAsMuchAsWrongPasswords) {
  data::create_local_user(service, "known@x", "Secret#1", "Known");
  plant(plain_user("nohash@x"));
  // The expectation inside also guards the measurement: a call that signed in would not be a
  // failed attempt to compare.
  auto time_ms = [&](const std::string& email) {
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(data::verify_user_credentials(service, email, "Wrong#1"));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
  };
  for (const char* email : {"unknown@x", "nohash@x"}) {
    // Interleaved, and the fastest of each: a busy machine only ever adds time, and it adds it
    // to both sides alike.
    double known = 1e9, other = 1e9;
    for (int i = 0; i < 9; ++i) {
      // Timing, not the wait after repeated failures, is measured here.
      data::attempts::reset_for_tests();
      known = std::min(known, time_ms("known@x"));
      other = std::min(other, time_ms(email));
    }
    // The two limits form a band around the cost of a wrong password: if that takes 40 ms, the
    // other kind must take more than 28 and less than 52. Both directions count, since a slower
    // answer would tell the accounts apart as well as a faster one.
    EXPECT_GT(other, known * 0.7) << email << ": " << other << " ms against " << known << " ms";
    EXPECT_LT(other, known * 1.3) << email << ": " << other << " ms against " << known << " ms";
  }
}

TEST_F(UsersTest, ChangeUserPassword) {
  ordered_json user = data::create_local_user(service, "ch@x", "Current#1", "Ch");
  user.erase("recovery_code");
  const std::string id = user["id"];
  plant(plain_user("nohash@x"));
  const std::string nohash_id = user_row("nohash@x")["id"];

  struct Refusal {
    std::string user_id, current, next, message;
  };
  // The rows also fix the order of the checks. The first three offer an acceptable new password,
  // so their messages come from the account or the current password; the others give the right
  // current password and break one rule each. The account without a hash is tried with an empty
  // current password, which must not match.
  const std::vector<Refusal> refusals = {
      {"no-such-user", "Current#1", "Better#Pass2", "User not found"},
      {id, "current#1", "Better#Pass2", "Current password is incorrect"},
      {nohash_id, "", "Better#Pass2", "Current password is incorrect"},
      {id, "Current#1", "Sh#rt1", "Password must be at least 8 characters long"},
      {id, "Current#1", "alllower#1", "Password must contain uppercase and lowercase letters"},
      {id, "Current#1", "NoDigits#here", "Password must contain at least one number"},
      {id, "Current#1", "NoSymbols12", "Password must contain at least one special character"},
      // Meets the four rules, yet is among the first any guesser tries.
      {id, "Current#1", "P@ssw0rd", "This password is too common. Please choose another."},
  };
  for (const auto& refusal : refusals) {
    try {
      data::change_user_password(service, refusal.user_id, refusal.current, refusal.next);
      // Reached only if the change went through; it records the failure without throwing, so the
      // remaining rows still run.
      ADD_FAILURE() << "accepted " << refusal.next;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), refusal.message) << refusal.next;
    }
  }
  // Compares the row with its timestamp and token, so a refusal that touched the account in
  // passing would show.
  EXPECT_EQ(user_row("ch@x"), user);
  const ordered_json original = stored_hash("ch@x");

  data::change_user_password(service, id, "Current#1", "Better#Pass2");
  const ordered_json changed = user_row("ch@x");
  EXPECT_TRUE(is_salted_hash(stored_hash("ch@x")));
  EXPECT_NE(stored_hash("ch@x"), original);
  EXPECT_NE(changed["updated_at"], user["updated_at"]);
  // Changing the password while signed in keeps the session, unlike a reset with a recovery code,
  // which ends it.
  EXPECT_EQ(changed["token"], user["token"]);
  EXPECT_TRUE(data::verify_user_credentials(service, "ch@x", "Better#Pass2"));
  EXPECT_FALSE(data::verify_user_credentials(service, "ch@x", "Current#1"));
}

TEST(Password, RequirementsCountCharactersNotBytes) {
  EXPECT_EQ(data::password::requirement_error("Aa1!éé7"),
            "Password must be at least 8 characters long");  // 7 characters, 9 bytes
  // One character more than above: 8 characters in 10 bytes, since each é takes two bytes in
  // UTF-8. Counting bytes would have let both through.
  EXPECT_EQ(data::password::requirement_error("Aa1!éé78"), std::nullopt);
  EXPECT_EQ(data::password::requirement_error("Good#Pass1"), std::nullopt);
}

TEST(Password, MalformedStoredValuesNeverMatch) {
  const std::string digest = data::password::sha256_hex("pw");
  std::string upper = digest;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Stored text can be damaged in many ways, and each must end in a mismatch, not in an exception
  // that would break the sign-in. The digest is tried one digit short and in upper case, as only
  // the exact lower-case form counts.
  for (const std::string& stored :
       {std::string(), digest.substr(1), upper, std::string("scrypt$"),
        std::string("scrypt$15$8$1$$"), std::string("scrypt$15$8$1$!!!!$AAAA"),
        std::string("scrypt$40$8$1$AAAAAAAAAAAAAAAAAAAAAA==$AAAA"),
        std::string("scrypt$15$8$1$AAAA$AAAA$extra"),
        // Within the parameter bounds, but more memory than the derivation may take.
        std::string("scrypt$20$16$4$AAAAAAAAAAAAAAAAAAAAAA==$AAAA")}) {
    EXPECT_EQ(data::password::verify("pw", stored), data::password::Verdict::kMismatch) << stored;
  }
  // The undamaged digest does match the same password, so the mismatches above come from the
  // damage.
  EXPECT_EQ(data::password::verify("pw", digest), data::password::Verdict::kMatchOutdated);
}

TEST_F(UsersTest, OperationsOnTheCallChannel) {
  // A dispatcher with only the account operations registered, so the test covers that one
  // registration function.
  ipc::Dispatcher dispatcher;
  data::register_users_api(dispatcher, service);

  auto created =
      dispatcher.dispatch("plugin:data|createLocalUser",
                          {{"email", "ch@x"}, {"password", "Secret#1"}, {"fullName", "Channel"}});
  ASSERT_TRUE(created.ok) << created.error;
  EXPECT_TRUE(created.value["recovery_code"].is_string());
  created.value.erase("recovery_code");
  EXPECT_EQ(keys_of(created.value), kUserColumns);
  // The comparison of keys looks at the parsed object; this looks at the text that would be sent,
  // which must also begin with the id.
  EXPECT_TRUE(created.value.dump().starts_with(R"({"id":")"));

  auto current = dispatcher.dispatch("plugin:data|getCurrentUser", json::object());
  ASSERT_TRUE(current.ok);
  EXPECT_EQ(current.value, created.value);

  auto duplicate =
      dispatcher.dispatch("plugin:data|createLocalUser",
                          {{"email", "ch@x"}, {"password", "Again#pass1"}, {"fullName", "Again"}});
  EXPECT_FALSE(duplicate.ok);
  EXPECT_EQ(duplicate.error, "An account with this email already exists");

  auto verified = dispatcher.dispatch("plugin:data|verifyUserCredentials",
                                      {{"email", "ch@x"}, {"password", "Secret#1"}});
  ASSERT_TRUE(verified.ok);
  EXPECT_EQ(verified.value, true);

  // A number where text is expected comes back as a failed reply; dispatch does not throw.
  auto wrong_kind = dispatcher.dispatch("plugin:data|verifyUserCredentials",
                                        {{"email", "ch@x"}, {"password", 5}});
  EXPECT_FALSE(wrong_kind.ok);
  auto bad_record = dispatcher.dispatch("plugin:data|saveUser", {{"user", {{"id", 7}}}});
  EXPECT_FALSE(bad_record.ok);
  EXPECT_EQ(bad_record.error, "invalid value for id: expected text");

  // The new password "x" breaks the rules as well, yet the answer speaks of the current one: that
  // check comes first, as in the direct call.
  auto changed = dispatcher.dispatch(
      "plugin:data|changeUserPassword",
      {{"userId", created.value["id"]}, {"currentPassword", "nope"}, {"newPassword", "x"}});
  EXPECT_FALSE(changed.ok);
  EXPECT_EQ(changed.error, "Current password is incorrect");

  // A JSON null for the hash stands for no hash given, so just the token is stored.
  auto auth = dispatcher.dispatch("plugin:data|updateUserAuth",
                                  {{"email", "ch@x"}, {"token", "t"}, {"passwordHash", nullptr}});
  ASSERT_TRUE(auth.ok) << auth.error;
  auto signed_out = dispatcher.dispatch("plugin:data|clearUserTokens", nullptr);
  ASSERT_TRUE(signed_out.ok);
  EXPECT_TRUE(dispatcher.dispatch("plugin:data|getCurrentUser", {}).value.is_null());

  // Covers registration by name, including operations that this test does not call. A name left
  // out or misspelt in the registration would otherwise come to light only when the page uses it.
  for (const char* name :
       {"hashPassword", "saveUser", "getUserByEmail", "getCurrentUser", "clearUserTokens",
        "saveUserWithPassword", "updateUserAuth", "createUserIfNotExists", "verifyUserCredentials",
        "createLocalUser", "setUserSessionToken", "changeUserPassword",
        "resetPasswordWithRecoveryCode", "takeAccountNotices"}) {
    EXPECT_TRUE(dispatcher.has(std::string("plugin:data|") + name)) << name;
  }
}

TEST(Password, NewPasswordsNeedEightCharactersAndAnUncommonChoice) {
  const std::string too_short = data::password::kTooShort;
  const std::string too_common = data::password::kTooCommon;
  // These rules are looser than requirement_error: "cassava harvest" has no digit, capital or
  // symbol and passes. Length is counted in characters, and common passwords are found regardless
  // of case. "Password12!" passes because the match is against whole entries, not against a common
  // word inside the text.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", too_short},
      {"Secret1", too_short},
      {"ñandú12", too_short},  // 7 characters, 9 bytes
      {"ñandú123", std::nullopt},
      {"password", too_common},
      {"PassWord1", too_common},  // case does not make it rarer
      {"12345678", too_common},
      {"qwertyuiop", too_common},
      {"cassava harvest", std::nullopt},
      {"Password12!", std::nullopt},
  };
  for (const auto& [password, expected] : cases) {
    EXPECT_EQ(data::password::new_password_error(password), expected) << password;
  }
}

// Each way of setting a password refuses what the sign-up form refuses, and stores nothing.
TEST_F(UsersTest, EveryOperationThatSetsAPasswordAppliesTheRules) {
  // "short1" and "abc123" have six characters and fail on length. "iloveyou" and "12345678" reach
  // eight, so of the two password rules only the one on common choices can object to them.
  const std::vector<std::pair<std::string, std::function<void()>>> setters = {
      {"createLocalUser", [&] { data::create_local_user(service, "a@x", "short1", "A"); }},
      {"saveUserWithPassword",
       [&] { data::save_user_with_password(service, plain_user("b@x"), "iloveyou"); }},
      {"createUserIfNotExists",
       [&] { data::create_user_if_not_exists(service, plain_user("c@x"), "abc123"); }},
      {"resetPasswordWithRecoveryCode",
       [&] { data::reset_password_with_recovery_code(service, "a@x", "code", "12345678"); }},
  };
  for (const auto& [name, set] : setters) {
    EXPECT_THROW(set(), std::runtime_error) << name;
  }
  // The table started empty, so a single row here would mean that an operation wrote the account
  // before it refused the password.
  EXPECT_TRUE(db.select("SELECT id FROM users").empty());
}

TEST_F(UsersTest, AShortOldPasswordStillSignsInAndIsToBeChanged) {
  // Planted as old digests, because no operation would accept "abc12" today. From the digest alone
  // the length cannot be seen, so the flag can be set only when the password itself is typed.
  plant(plain_user("old@x", data::hash_password("abc12")));
  plant(plain_user("fine@x", data::hash_password("Long enough 1")));
  auto must_change = [&](const char* email) {
    return db.select("SELECT must_change_password AS m FROM users WHERE email = $1",
                     {email})[0]["m"];
  };
  EXPECT_EQ(must_change("old@x"), 0);
  // A wrong password that is also short must not set the flag, since it says nothing about the
  // real one.
  EXPECT_FALSE(data::verify_user_credentials(service, "old@x", "abc1"));
  EXPECT_EQ(must_change("old@x"), 0);
  ASSERT_TRUE(data::verify_user_credentials(service, "old@x", "abc12"));
  ASSERT_TRUE(data::verify_user_credentials(service, "fine@x", "Long enough 1"));
  EXPECT_EQ(must_change("old@x"), 1);
  EXPECT_EQ(must_change("fine@x"), 0);

  // Signs in a second time, now against the upgraded hash; the notice below must still be there.
  ASSERT_TRUE(data::verify_user_credentials(service, "old@x", "abc12"));
  const std::string id = user_row("old@x")["id"];
  // Notices are given for the signed-in account, and checking the credentials alone does not start
  // a session.
  data::set_user_session_token(service, id);
  EXPECT_EQ(data::take_account_notices(service)["must_change_password"], true);
  data::change_user_password(service, id, "abc12", "Longer#pass1");
  EXPECT_EQ(must_change("old@x"), 0);
  EXPECT_EQ(data::take_account_notices(service)["must_change_password"], false);
}

TEST_F(UsersTest, ARecoveryCodeResetsThePasswordOnceAndANewOneFollowsTheNextSignIn) {
  const ordered_json ama = data::create_local_user(service, "ama@x", "Yam harvest 1", "Ama");
  const std::string code = ama["recovery_code"];
  // Four groups of four joined by dashes, 19 characters in all. The letters I, L, O and U are left
  // out of the accepted set.
  EXPECT_TRUE(
      std::regex_match(code, std::regex("([0-9A-HJKMNP-TV-Z]{4}-){3}[0-9A-HJKMNP-TV-Z]{4}")))
      << code;
  const ordered_json stored =
      db.select("SELECT recovery_code_hash AS h FROM users WHERE email = 'ama@x'")[0]["h"];
  EXPECT_TRUE(is_salted_hash(stored));
  // Signed in with a code already held: nothing new to show.
  EXPECT_EQ(data::take_account_notices(service),
            (ordered_json{{"must_change_password", false}, {"recovery_code", nullptr}}));

  // Gives the refusal's text, or "accepted" if the reset went through, so a wrong success shows up
  // as a plain difference. The new password meets the rules, which leaves the e-mail address or
  // the code as the reason for a refusal.
  auto refused = [&](const std::string& email, const std::string& given) {
    try {
      data::reset_password_with_recovery_code(service, email, given, "Cassava#2025");
      return std::string("accepted");
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
  };
  // A wrong code and an unknown address get the same words, so the answer does not reveal which
  // accounts exist.
  EXPECT_EQ(refused("ama@x", "AAAA-AAAA-AAAA-AAAA"), "Email or recovery code is incorrect");
  EXPECT_EQ(refused("nobody@x", code), "Email or recovery code is incorrect");
  EXPECT_TRUE(data::verify_user_credentials(service, "ama@x", "Yam harvest 1"));

  // Typed by hand: lower case, spaces for dashes.
  std::string typed = code;
  // Turns a code such as "AB12-CD34" into "ab12 cd34", which the reset has to accept as the same
  // code.
  for (char& c : typed) c = c == '-' ? ' ' : static_cast<char>(std::tolower(c));
  data::reset_password_with_recovery_code(service, "ama@x", typed, "Cassava#2025");
  EXPECT_TRUE(data::get_current_user(service).is_null());  // the old session ended
  EXPECT_FALSE(data::verify_user_credentials(service, "ama@x", "Yam harvest 1"));
  EXPECT_EQ(refused("ama@x", code), "Email or recovery code is incorrect");  // spent

  // The used code is gone and a new one is made at the next sign-in. It reaches the user through
  // the notices, so a session has to be set before they are asked for.
  ASSERT_TRUE(data::verify_user_credentials(service, "ama@x", "Cassava#2025"));
  data::set_user_session_token(service, ama["id"]);
  const ordered_json notices = data::take_account_notices(service);
  ASSERT_TRUE(notices["recovery_code"].is_string());
  const std::string next = notices["recovery_code"];
  EXPECT_NE(next, code);
  EXPECT_TRUE(data::take_account_notices(service)["recovery_code"].is_null());  // shown once
  // Using the second code proves that the one shown is the one stored, and not merely a text for
  // display.
  data::reset_password_with_recovery_code(service, "ama@x", next, "Plantain#2026");
  EXPECT_TRUE(data::verify_user_credentials(service, "ama@x", "Plantain#2026"));

  data::clear_user_tokens(service);
  // With nobody signed in there is no account to report on, so the call fails instead of returning
  // empty notices.
  EXPECT_THROW(data::take_account_notices(service), std::runtime_error);
}

// A wrong code, an unknown email and an account without a code each cost one full hash check,
// like a wrong password: the answer's timing tells nothing, and guessing stays slow.
TEST_F(UsersTest, AWrongRecoveryCodeCostsAFullHashCheck) {
  data::create_local_user(service, "known@x", "Secret#1", "Known");
  // Has a password hash but no recovery code, since plant does not write that column. This is the
  // case where there is nothing to check the code against.
  plant(plain_user("nocode@x", data::password::hash("Secret#1")));
  auto time_ms = [](const std::function<void()>& attempt) {
    auto started = std::chrono::steady_clock::now();
    attempt();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
  };
  auto wrong_password = [&] {
    EXPECT_FALSE(data::verify_user_credentials(service, "known@x", "Wrong#123"));
  };
  for (const char* email : {"known@x", "unknown@x", "nocode@x"}) {
    // The new password is acceptable on purpose. A short or common one could be turned down before
    // the code is looked at, and the time measured would not be that of the hash check.
    auto wrong_code = [&] {
      EXPECT_THROW(data::reset_password_with_recovery_code(service, email, "AAAA-BBBB-CCCC-DDDD",
                                                           "Cassava#2025"),
                   std::runtime_error);
    };
    // Interleaved, and the fastest of each: a busy machine only ever adds time.
    double password = 1e9, code = 1e9;
    for (int i = 0; i < 7; ++i) {
      // Timing, not the wait after repeated failures, is measured here.
      data::attempts::reset_for_tests();
      password = std::min(password, time_ms(wrong_password));
      code = std::min(code, time_ms(wrong_code));
    }
    // Skipping the check would answer in microseconds against tens of milliseconds, so half
    // is a wide margin for a busy machine.
    EXPECT_GT(code, password * 0.5) << email << ": " << code << " ms against " << password;
  }
  // The last round left failed attempts on record, and the wait they can bring would get in the
  // way of the sign-in below, which shows that the refused resets did not change the password.
  data::attempts::reset_for_tests();
  EXPECT_TRUE(data::verify_user_credentials(service, "known@x", "Secret#1"));
}

}  // namespace
