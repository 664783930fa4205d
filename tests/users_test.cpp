// Local accounts on a real database: registration and sign-in, exact e-mail matching, salted
// password storage with the upgrade of old unsalted digests, the password change, and the
// operations as the page calls them.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/data_api.h"
#include "data/database_service.h"
#include "data/password.h"
#include "data/users.h"
#include "core/dispatcher.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::keys_of;

const std::vector<std::string> kUserColumns = {
    "id",    "email",         "full_name",  "language_pref",
    "token", "password_hash", "created_at", "updated_at"};

bool is_salted_hash(const ordered_json& value) {
  return value.is_string() && value.get<std::string>().starts_with("scrypt$15$8$1$");
}

struct UsersTest : ::testing::Test {
  ordered_json user_row(const std::string& email) {
    return data::get_user_by_email(service, email);
  }
  ordered_json tokens() { return db.select("SELECT email, token FROM users ORDER BY email"); }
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

  testing_support::DataDb db;
  data::DatabaseService& service = db.service;
};

TEST_F(UsersTest, RegisterSignInTwiceAndSignOut) {
  const ordered_json ama = data::create_local_user(service, "ama@farm.gh", "Yam harvest 1", "Ama");
  EXPECT_EQ(keys_of(ama), kUserColumns);
  EXPECT_EQ(ama["email"], "ama@farm.gh");
  EXPECT_EQ(ama["full_name"], "Ama");
  EXPECT_EQ(ama["language_pref"], "en");
  EXPECT_EQ(ama["token"].get<std::string>().size(), 36u);
  EXPECT_TRUE(is_salted_hash(ama["password_hash"]));
  EXPECT_EQ(ama["created_at"], ama["updated_at"]);
  // The stored row is the returned record, and the new account is the signed-in one.
  EXPECT_EQ(user_row("ama@farm.gh"), ama);
  EXPECT_EQ(data::get_current_user(service), ama);

  EXPECT_TRUE(data::verify_user_credentials(service, "ama@farm.gh", "Yam harvest 1"));
  EXPECT_FALSE(data::verify_user_credentials(service, "ama@farm.gh", "Yam harvest 1 "));
  EXPECT_FALSE(data::verify_user_credentials(service, "ama@farm.gh", "yam harvest 1"));
  EXPECT_FALSE(data::verify_user_credentials(service, "nobody@farm.gh", "Yam harvest 1"));

  data::save_user(service, plain_user("kofi@farm.gh"));
  const std::string id = ama["id"];
  const std::string first = data::set_user_session_token(service, id);
  const std::string second = data::set_user_session_token(service, id);
  EXPECT_NE(first, second);
  EXPECT_EQ(tokens(), (ordered_json{{{"email", "ama@farm.gh"}, {"token", second}},
                                    {{"email", "kofi@farm.gh"}, {"token", nullptr}}}));

  data::clear_user_tokens(service);
  EXPECT_TRUE(data::get_current_user(service).is_null());
  EXPECT_EQ(tokens(), (ordered_json{{{"email", "ama@farm.gh"}, {"token", nullptr}},
                                    {{"email", "kofi@farm.gh"}, {"token", nullptr}}}));
}

TEST_F(UsersTest, EmailsMatchExactly) {
  data::save_user(service, plain_user("esi@farm.gh"));
  EXPECT_THROW(
      {
        try {
          data::create_local_user(service, "esi@farm.gh", "pw", "Esi again");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "An account with this email already exists");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(user_row("esi@farm.gh")["full_name"], "Plain");

  const ordered_json upper = data::create_local_user(service, "Esi@farm.gh", "pw", "Upper Esi");
  EXPECT_NE(upper["id"], user_row("esi@farm.gh")["id"]);
  EXPECT_TRUE(user_row("esi@farm.gh ").is_null());
  EXPECT_TRUE(user_row("ESI@FARM.GH").is_null());
  EXPECT_FALSE(data::verify_user_credentials(service, "Esi@farm.gh ", "pw"));
}

TEST_F(UsersTest, StoredHashesAreSaltedAndNeverTheBareDigest) {
  EXPECT_EQ(data::hash_password("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  const std::string password = "Same password";
  data::create_local_user(service, "a@x", password, "A");
  data::save_user_with_password(service, plain_user("b@x"), password);
  data::create_user_if_not_exists(service, plain_user("c@x"), password);
  std::vector<std::string> hashes;
  for (const char* email : {"a@x", "b@x", "c@x"}) {
    const ordered_json stored = user_row(email)["password_hash"];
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
  data::save_user(service, plain_user("old@x", digest));
  const ordered_json before = user_row("old@x");

  EXPECT_FALSE(data::verify_user_credentials(service, "old@x", "old secret"));
  EXPECT_EQ(user_row("old@x"), before);

  EXPECT_TRUE(data::verify_user_credentials(service, "old@x", "Old secret"));
  const ordered_json after = user_row("old@x");
  EXPECT_TRUE(is_salted_hash(after["password_hash"]));
  EXPECT_EQ(after["updated_at"], before["updated_at"]);
  EXPECT_TRUE(data::verify_user_credentials(service, "old@x", "Old secret"));
  EXPECT_EQ(user_row("old@x")["password_hash"], after["password_hash"]);
}

TEST_F(UsersTest, AccountWithoutHashNeverVerifies) {
  data::create_user_if_not_exists(service, plain_user("nohash@x"), std::nullopt);
  EXPECT_TRUE(user_row("nohash@x")["password_hash"].is_null());
  EXPECT_TRUE(user_row("nohash@x")["token"].is_null());
  for (const char* attempt : {"", "anything"}) {
    EXPECT_FALSE(data::verify_user_credentials(service, "nohash@x", attempt)) << attempt;
  }
  // An existing email is left alone.
  ordered_json other = plain_user("nohash@x");
  other["full_name"] = "Someone else";
  data::create_user_if_not_exists(service, other, std::string("pw"));
  EXPECT_EQ(user_row("nohash@x")["full_name"], "Plain");
  EXPECT_TRUE(user_row("nohash@x")["password_hash"].is_null());
}

TEST_F(UsersTest, UpdateUserAuthStoresTokenAndHashAsPassed) {
  data::save_user(service, plain_user("auth@x"));
  data::update_user_auth(service, "auth@x", "token-1", std::nullopt);
  EXPECT_EQ(user_row("auth@x")["token"], "token-1");
  EXPECT_TRUE(user_row("auth@x")["password_hash"].is_null());
  data::update_user_auth(service, "auth@x", "token-2", std::string("stored-as-is"));
  EXPECT_EQ(user_row("auth@x")["token"], "token-2");
  EXPECT_EQ(user_row("auth@x")["password_hash"], "stored-as-is");
  EXPECT_NE(user_row("auth@x")["updated_at"], "2024-01-01T00:00:00.000Z");
}

TEST_F(UsersTest, ChangeUserPassword) {
  const ordered_json user = data::create_local_user(service, "ch@x", "Current#1", "Ch");
  const std::string id = user["id"];
  data::save_user(service, plain_user("nohash@x"));
  const std::string nohash_id = user_row("nohash@x")["id"];

  struct Refusal {
    std::string user_id, current, next, message;
  };
  const std::vector<Refusal> refusals = {
      {"no-such-user", "Current#1", "Better#Pass2", "User not found"},
      {id, "current#1", "Better#Pass2", "Current password is incorrect"},
      {nohash_id, "", "Better#Pass2", "Current password is incorrect"},
      {id, "Current#1", "Sh#rt1", "Password must be at least 8 characters long"},
      {id, "Current#1", "alllower#1", "Password must contain uppercase and lowercase letters"},
      {id, "Current#1", "NoDigits#here", "Password must contain at least one number"},
      {id, "Current#1", "NoSymbols12", "Password must contain at least one special character"},
  };
  for (const auto& refusal : refusals) {
    try {
      data::change_user_password(service, refusal.user_id, refusal.current, refusal.next);
      ADD_FAILURE() << "accepted " << refusal.next;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), refusal.message) << refusal.next;
    }
  }
  EXPECT_EQ(user_row("ch@x"), user);

  data::change_user_password(service, id, "Current#1", "Better#Pass2");
  const ordered_json changed = user_row("ch@x");
  EXPECT_TRUE(is_salted_hash(changed["password_hash"]));
  EXPECT_NE(changed["password_hash"], user["password_hash"]);
  EXPECT_NE(changed["updated_at"], user["updated_at"]);
  EXPECT_EQ(changed["token"], user["token"]);
  EXPECT_TRUE(data::verify_user_credentials(service, "ch@x", "Better#Pass2"));
  EXPECT_FALSE(data::verify_user_credentials(service, "ch@x", "Current#1"));
}

TEST(Password, RequirementsCountCharactersNotBytes) {
  EXPECT_EQ(data::password::requirement_error("Aa1!éé7"),
            "Password must be at least 8 characters long");  // 7 characters, 9 bytes
  EXPECT_EQ(data::password::requirement_error("Aa1!éé78"), std::nullopt);
  EXPECT_EQ(data::password::requirement_error("Good#Pass1"), std::nullopt);
}

TEST(Password, MalformedStoredValuesNeverMatch) {
  const std::string digest = data::password::sha256_hex("pw");
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& stored :
       {std::string(), std::string("pw"), digest.substr(1), upper, std::string("scrypt$"),
        std::string("scrypt$15$8$1$$"), std::string("scrypt$15$8$1$!!!!$AAAA"),
        std::string("scrypt$40$8$1$AAAAAAAAAAAAAAAAAAAAAA==$AAAA"),
        std::string("scrypt$15$8$1$AAAA$AAAA$extra"),
        // Within the parameter bounds, but more memory than the derivation may take.
        std::string("scrypt$20$16$4$AAAAAAAAAAAAAAAAAAAAAA==$AAAA")}) {
    EXPECT_EQ(data::password::verify("pw", stored), data::password::Verdict::kMismatch) << stored;
  }
  EXPECT_EQ(data::password::verify("pw", digest), data::password::Verdict::kMatchLegacy);
}

TEST_F(UsersTest, OperationsOnTheCallChannel) {
  ipc::Dispatcher dispatcher;
  data::register_users_api(dispatcher, service);

  auto created =
      dispatcher.dispatch("plugin:data|createLocalUser",
                          {{"email", "ch@x"}, {"password", "Secret#1"}, {"fullName", "Channel"}});
  ASSERT_TRUE(created.ok) << created.error;
  EXPECT_EQ(keys_of(created.value), kUserColumns);
  EXPECT_TRUE(created.value.dump().starts_with(R"({"id":")"));

  auto current = dispatcher.dispatch("plugin:data|getCurrentUser", json::object());
  ASSERT_TRUE(current.ok);
  EXPECT_EQ(current.value, created.value);

  auto duplicate = dispatcher.dispatch(
      "plugin:data|createLocalUser", {{"email", "ch@x"}, {"password", "x"}, {"fullName", "Again"}});
  EXPECT_FALSE(duplicate.ok);
  EXPECT_EQ(duplicate.error, "An account with this email already exists");

  auto verified = dispatcher.dispatch("plugin:data|verifyUserCredentials",
                                      {{"email", "ch@x"}, {"password", "Secret#1"}});
  ASSERT_TRUE(verified.ok);
  EXPECT_EQ(verified.value, true);

  auto wrong_kind = dispatcher.dispatch("plugin:data|verifyUserCredentials",
                                        {{"email", "ch@x"}, {"password", 5}});
  EXPECT_FALSE(wrong_kind.ok);
  auto bad_record = dispatcher.dispatch("plugin:data|saveUser", {{"user", {{"id", 7}}}});
  EXPECT_FALSE(bad_record.ok);
  EXPECT_EQ(bad_record.error, "invalid value for id: expected text");

  auto changed = dispatcher.dispatch(
      "plugin:data|changeUserPassword",
      {{"userId", created.value["id"]}, {"currentPassword", "nope"}, {"newPassword", "x"}});
  EXPECT_FALSE(changed.ok);
  EXPECT_EQ(changed.error, "Current password is incorrect");

  auto auth = dispatcher.dispatch("plugin:data|updateUserAuth",
                                  {{"email", "ch@x"}, {"token", "t"}, {"passwordHash", nullptr}});
  ASSERT_TRUE(auth.ok) << auth.error;
  auto signed_out = dispatcher.dispatch("plugin:data|clearUserTokens", nullptr);
  ASSERT_TRUE(signed_out.ok);
  EXPECT_TRUE(dispatcher.dispatch("plugin:data|getCurrentUser", {}).value.is_null());

  for (const char* name :
       {"hashPassword", "saveUser", "getUserByEmail", "getCurrentUser", "clearUserTokens",
        "saveUserWithPassword", "updateUserAuth", "createUserIfNotExists", "verifyUserCredentials",
        "createLocalUser", "setUserSessionToken", "changeUserPassword"}) {
    EXPECT_TRUE(dispatcher.has(std::string("plugin:data|") + name)) << name;
  }
}

}  // namespace
