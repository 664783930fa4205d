/*
 * Checks how a named call with JSON arguments becomes a Reply that holds either a value or an
 * error text. The fixture registers three handlers before each test: one returns its arguments and
 * counts its runs, the other two throw. The tests call them by name through dispatch or
 * dispatch_ordered and compare whole error texts, so a change of wording in the dispatcher fails
 * here. They also pin down key order and what a second registration under the same name does.
 */
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using ipc::Arg;
using ipc::ArgKind;
using nlohmann::json;

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The third value, false, makes an argument optional. Only `text` has to be sent.
    dispatcher.add("echo",
                   {{"text", ArgKind::kString},
                    {"count", ArgKind::kNumber, false},
                    {"flag", ArgKind::kBoolean, false},
                    {"record", ArgKind::kObject, false},
                    {"list", ArgKind::kArray, false},
                    {"anything", ArgKind::kAny, false}},
                   [this](const json& args) {
                     // Rises only when the handler body runs, which tells a call refused by the
                     // argument check from one that got through. gtest builds a new fixture for
                     // each test, so the count starts at 0.
                     ++calls;
                     return args;
                   });
    dispatcher.add("fail", {}, [](const json&) -> json {
      throw std::runtime_error("You do not have permission to edit this farm.");
    });
    // An int is no std::exception and has no what() to pass on, so the reply needs a fixed text
    // instead.
    dispatcher.add("fail_oddly", {}, [](const json&) -> json { throw 42; });
  }

  ipc::Dispatcher dispatcher;
  int calls = 0;
};

TEST_F(DispatcherTest, UnknownNamesAreRejectedWithTheirName) {
  // Names must match exactly: "Echo" and "echo " differ from "echo" by case and by a trailing
  // space, and neither is folded or trimmed.
  for (const char* name : {"nope", "", "Echo", "echo ", "plugin:sql|nope"}) {
    ipc::Reply reply = dispatcher.dispatch(name, json::object());
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(reply.error, std::string("unknown command ") + name);
    EXPECT_FALSE(dispatcher.has(name));
  }
  EXPECT_TRUE(dispatcher.has("echo"));
}

TEST_F(DispatcherTest, ChecksArgumentsBeforeTheHandlerRuns) {
  struct Case {
    json args;
    std::string error;  // empty: accepted
  };
  // Null arguments count as an empty object, and a required key holding null counts as missing. An
  // optional key holding null is accepted and reaches the handler still null. Nothing is
  // converted: "5" is no number and 1 is no boolean.
  const std::vector<Case> cases = {
      {{{"text", "a"}}, ""},
      {nullptr, "invalid args `text` for command `echo`: command echo missing required key text"},
      {json::object(),
       "invalid args `text` for command `echo`: command echo missing required key text"},
      {{{"text", nullptr}},
       "invalid args `text` for command `echo`: command echo missing required key text"},
      {{{"text", 5}}, "invalid args `text` for command `echo`: expected a string"},
      {{{"text", "a"}, {"count", "5"}},
       "invalid args `count` for command `echo`: expected a number"},
      {{{"text", "a"},
        {"count", 2.5},
        {"flag", false},
        {"record", json::object()},
        {"list", json::array()},
        {"anything", "x"}},
       ""},
      {{{"text", "a"}, {"count", nullptr}, {"flag", nullptr}, {"record", nullptr}}, ""},
      {{{"text", "a"}, {"flag", 1}}, "invalid args `flag` for command `echo`: expected a boolean"},
      {{{"text", "a"}, {"record", json::array()}},
       "invalid args `record` for command `echo`: expected an object"},
      {{{"text", "a"}, {"list", json::object()}},
       "invalid args `list` for command `echo`: expected an array"},
      {json::array({"a"}), "invalid args for command echo: expected an object"},
      {"text", "invalid args for command echo: expected an object"},
  };
  int expected_calls = 0;
  for (const Case& c : cases) {
    ipc::Reply reply = dispatcher.dispatch("echo", c.args);
    if (c.error.empty()) {
      ++expected_calls;
      EXPECT_TRUE(reply.ok) << c.args.dump() << ": " << reply.error;
      EXPECT_EQ(reply.value, c.args);
    } else {
      EXPECT_FALSE(reply.ok) << c.args.dump();
      EXPECT_EQ(reply.error, c.error);
    }
  }
  // Three cases are accepted, so the handler must have run three times. A refused call that still
  // reached it would raise the count.
  EXPECT_EQ(calls, expected_calls);
}

TEST_F(DispatcherTest, ExceptionsBecomeTheCallsErrorText) {
  ipc::Reply reply = dispatcher.dispatch("fail", nullptr);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "You do not have permission to edit this farm.");

  reply = dispatcher.dispatch("fail_oddly", nullptr);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "unexpected error");
}

// Arguments as the transports parse them keep their order for the handlers that ask for it;
// every other handler gets them as before.
TEST_F(DispatcherTest, OrderedArgumentsReachOrderedHandlersAsSent) {
  using nlohmann::ordered_json;
  dispatcher.add_ordered("keep", {{"record", ArgKind::kObject}},
                         [](const ordered_json& args) { return args.at("record"); });
  // The keys are deliberately out of alphabetical order: a plain json object sorts them, so
  // passing through one would give apple, mango, zebra. `text` is there for "echo", which requires
  // it; "keep" does not declare it and still accepts the call.
  const ordered_json sent = {{"record", {{"zebra", 1}, {"apple", 2}, {"mango", 3}}}, {"text", "x"}};
  ipc::Reply kept = dispatcher.dispatch_ordered("keep", sent);
  ASSERT_TRUE(kept.ok) << kept.error;
  EXPECT_EQ(kept.value.dump(), R"({"zebra":1,"apple":2,"mango":3})");
  ipc::Reply plain = dispatcher.dispatch_ordered("echo", sent);
  ASSERT_TRUE(plain.ok) << plain.error;
  EXPECT_EQ(plain.value["record"]["zebra"], 1);
  EXPECT_EQ(dispatcher.dispatch_ordered("keep", {{"record", 5}}).error,
            "invalid args `record` for command `keep`: expected an object");
}

TEST_F(DispatcherTest, ALaterRegistrationReplacesTheEarlierOne) {
  // The argument list is replaced along with the handler: the null arguments below would be
  // refused if `text` were still required.
  dispatcher.add("echo", {}, [](const json&) { return json("replaced"); });
  ipc::Reply reply = dispatcher.dispatch("echo", nullptr);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, "replaced");
}

}  // namespace
