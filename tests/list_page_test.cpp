/*
 * Checks the text folding, page arguments and search condition that lists read a page at a time
 * rely on. The folding and paging tests run tables of cases through plain functions and need no
 * database. The search test puts the condition from contains_any into a query and binds the text
 * from search_needle to it, so it covers the two working as a pair.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "bridge/text_fold.h"
#include "data/list_page.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;

// What the interface's toLowerCase() gives for the same text.
TEST(TextFold, AgreesWithThePagesLowerCase) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Kwame MENSAH", "kwame mensah"},
      {"ÉCOLE Côte d'Ivoire", "école côte d'ivoire"},
      {"ΣΟΦΙΑ", "σοφια"},
      {"МОСКВА", "москва"},
      {"", ""},
      {"already lower 123", "already lower 123"},
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(bridge::fold_text(text), lower) << text;
  // Damaged text is compared as it is rather than refused.
  EXPECT_EQ(bridge::fold_text("AB\xff"), "AB\xff");
}

TEST(ListPage, ReadsOffsetAndLimitAndRefusesTheRest) {
  auto page = data::page_of(json::object());
  EXPECT_EQ(page.offset, 0);
  EXPECT_EQ(page.limit, data::kDefaultPageSize);
  // 500 is the largest page allowed; 501 is refused below.
  page = data::page_of({{"offset", 200}, {"limit", 500}});
  EXPECT_EQ(page.offset, 200);
  EXPECT_EQ(page.limit, 500);

  const std::pair<json, std::string_view> refused[] = {
      {{{"offset", -1}}, "invalid argument offset: expected a whole number from 0"},
      {{{"offset", 1.5}}, "invalid argument offset: expected a whole number from 0"},
      {{{"limit", 0}}, "invalid argument limit: expected a whole number from 1 to 500"},
      {{{"limit", 501}}, "invalid argument limit: expected a whole number from 1 to 500"},
      {{{"limit", "10"}}, "invalid argument limit: expected a number"},
  };
  for (const auto& [args, text] : refused) {
    try {
      // Reaching the next line means the arguments were accepted, which is the failure here.
      data::page_of(args);
      ADD_FAILURE() << args.dump();
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string_view(error.what()), text) << args.dump();
    }
  }
}

TEST(ListPage, SearchMatchesAnyColumnIgnoringCaseInAnyScript) {
  testing_support::DataDb db;
  db.execute("CREATE TABLE notes (a TEXT, b TEXT)");
  db.execute(
      "INSERT INTO notes VALUES ('Fuel for the TRACTOR', NULL), ('seed', 'Côte SHOP'), "
      "(NULL, NULL)");
  constexpr std::array<std::string_view, 2> kColumns{"a", "b"};
  // The 1 is the parameter's number: both columns are compared with the same $1.
  std::string sql = "SELECT count(*) AS n FROM notes WHERE " + data::contains_any(kColumns, 1);
  // An empty search finds even the row that is all NULL. "o" finds two rows, through "for" and
  // "SHOP".
  const std::pair<std::string_view, int> cases[] = {
      {"", 3}, {"tractor", 1}, {"CÔTE", 1}, {"côte shop", 1}, {"o", 2}, {"nothing", 0},
  };
  for (const auto& [search, count] : cases) {
    EXPECT_EQ(db.select(sql, json::array({data::search_needle(search)}))[0]["n"], count) << search;
  }
}

}  // namespace
