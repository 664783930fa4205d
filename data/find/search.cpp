/*
 * Searches one farm by querying the index kind by kind and reading titles and details back from
 * each kind's own table. search_farm parses the query, checks that the index exists and turns the
 * farm's slot into a docid range for each kind. The view table supplies the SQL fragments for two
 * statements per kind: one for queries with a word of three or more characters, one for queries of
 * shorter words only. The rows found become hits with a title, a detail line and a route.
 */
#include "data/find/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "data/database_service.h"
#include "data/find/search_query.h"
#include "data/stored_json.h"
#include "schema/search_index.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// How one kind's hits are read back from its own table (alias r), so titles are never stale.
// `detail` is a JSON array: strings, numbers, nulls, and arrays of those read as one phrase.
struct KindView {
  // Has to agree with schema::search_kinds(), with the kind column of search_docs and with the
  // trigger name, such as search_stock_insert. Without a matching trigger the kind is skipped
  // silently.
  std::string_view kind;
  std::string_view label;
  // Must define r and any other alias that title or detail uses. r is an inner join, so an index
  // entry whose record is gone gives no hit.
  std::string_view joins;
  std::string_view title;
  std::string_view detail;
};

// The order here is the order of the groups in the result. A CASE without ELSE yields null for a
// blank field, which detail_text leaves out, so an item without a lot number shows no bare "Lot".
// The fallback invoice number follows the same rule as invoice_number in trace.cpp; change both
// together.
constexpr std::array<KindView, 10> kViews{{
    {"stock", "Stock items", "JOIN inventory r ON r.id = d.record_id", "r.product_name",
     "json_array(CASE WHEN r.batch_lot_number <> '' THEN 'Lot ' || r.batch_lot_number END, "
     "r.supplier, json_array(r.quantity, r.unit))"},
    {"batch", "Harvest batches",
     "JOIN harvest_batches r ON r.id = d.record_id LEFT JOIN crop_cycles c ON c.id = "
     "r.crop_cycle_id",
     "r.batch_number",
     "json_array(coalesce(nullif(c.cycle_name, ''), c.name || ' Cycle'), r.harvest_date, "
     "json_array(r.quantity, r.unit))"},
    {"cycle", "Crop cycles", "JOIN crop_cycles r ON r.id = d.record_id",
     "coalesce(nullif(r.cycle_name, ''), r.name || ' Cycle', 'Crop Cycle')",
     "json_array(r.variety, replace(r.status, '_', ' '), CASE WHEN r.planting_date <> '' THEN "
     "'Planted ' || r.planting_date END)"},
    {"crop_type", "Crop types", "JOIN crop_types r ON r.id = d.record_id", "r.name",
     "json_array(r.variety, r.category)"},
    {"sale", "Sales",
     "JOIN sales r ON r.id = d.record_id LEFT JOIN inventory i ON i.id = r.inventory_id",
     "coalesce(nullif(r.invoice_number, ''), 'INV-' || upper(substr(r.id, 1, 8)))",
     "json_array(r.customer_name, r.sale_date, json_array(r.quantity, r.unit), i.product_name)"},
    {"worker", "Workers", "JOIN workers r ON r.id = d.record_id", "r.name",
     "json_array(r.role, r.email, r.phone)"},
    {"task", "Tasks", "JOIN tasks r ON r.id = d.record_id", "r.title",
     "json_array(replace(r.status, '_', ' '), CASE WHEN r.due_date <> '' THEN 'Due ' || "
     "r.due_date END, r.category)"},
    {"animal", "Animals", "JOIN livestocks r ON r.id = d.record_id",
     "coalesce(nullif(r.name, ''), r.tag_number, r.type)",
     "json_array(CASE WHEN r.tag_number <> '' THEN 'Tag ' || r.tag_number END, r.type, r.breed)"},
    {"equipment", "Equipment", "JOIN equipment r ON r.id = d.record_id", "r.name",
     "json_array(CASE WHEN r.serial_number <> '' THEN 'S/N ' || r.serial_number END, r.type, "
     "r.model)"},
    {"expense", "Expenses", "JOIN expenses r ON r.id = d.record_id", "r.description",
     "json_array(r.vendor, r.date, r.category)"},
}};

// Words of three characters or more go through the full-text index within the farm's docid block
// of the kind, newest record first (docids count down); shorter words must also occur in the text.
std::string full_text_sql(const KindView& view) {
  // $5 is a JSON array of short words, and a row is dropped when one of them is missing from
  // d.body; an empty array drops nothing.
  return "SELECT d.record_id AS id, " + std::string(view.title) + " AS title, " +
         std::string(view.detail) +
         " AS detail FROM search_fts JOIN search_docs d ON d.docid = search_fts.rowid " +
         std::string(view.joins) +
         " WHERE search_fts MATCH $1 AND search_fts.rowid BETWEEN $2 AND $3 AND d.farm_id = $4 "
         "AND NOT EXISTS (SELECT 1 FROM json_each($5) WHERE instr(d.body, value) = 0) "
         "ORDER BY search_fts.rowid LIMIT $6";
}

// A query of short words only: titles that begin with the first word, in title order.
std::string title_prefix_sql(const KindView& view) {
  // The upper bound is the prefix followed by the highest code point, since || binds tighter than
  // the comparison: "to" covers "tomato" and "tools". A range, unlike LIKE, gives % and _ no
  // special meaning. Parameters are numbered as in the full-text statement, with $7 added for the
  // kind.
  return "SELECT d.record_id AS id, " + std::string(view.title) + " AS title, " +
         std::string(view.detail) + " AS detail FROM search_docs d " + std::string(view.joins) +
         " WHERE d.farm_id = $4 AND d.kind = $7 AND d.title_key >= $1 AND d.title_key < $1 || "
         "char(1114111) AND d.docid BETWEEN $2 AND $3 "
         "AND NOT EXISTS (SELECT 1 FROM json_each($5) WHERE instr(d.body, value) = 0) "
         "ORDER BY d.title_key, d.docid LIMIT $6";
}

struct KindSql {
  std::string full_text;
  std::string title_prefix;
};

const std::array<KindSql, kViews.size()>& kind_sql() {
  // Built once, on first use; entry i belongs to kViews[i].
  static const std::array<KindSql, kViews.size()> sql = [] {
    std::array<KindSql, kViews.size()> built;
    for (std::size_t i = 0; i < kViews.size(); ++i) {
      built[i] = {full_text_sql(kViews[i]), title_prefix_sql(kViews[i])};
    }
    return built;
  }();
  return sql;
}

constexpr char kFarmSlotSql[] = "SELECT slot FROM search_farms WHERE farm_id = $1";

// The underscores are escaped because a bare _ in LIKE matches any character.
constexpr char kIndexedKindsSql[] =
    "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'search\\_%\\_insert' "
    "ESCAPE '\\'";

// The names come from kViews and not from the user, so a miss is a mismatch between two tables in
// the program, hence logic_error.
long long base_of(std::string_view kind) {
  for (const schema::SearchKind& each : schema::search_kinds()) {
    if (each.kind == kind) return each.base;
  }
  throw std::logic_error("unknown search kind");
}

// Whole numbers print without decimals (12.0 gives 12), and the 1e15 bound keeps the cast in
// range. Others get up to six significant digits: 2.3456789 gives 2.34568.
std::string number_text(double value) {
  if (std::isfinite(value) && value == std::round(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 6);
  return error == std::errc() ? std::string(buffer.data(), end) : std::to_string(value);
}

// An array reads as one phrase with its empty members skipped: [12.5, "kg"] gives "12.5 kg", and
// [12.5, null] gives "12.5".
std::string part_text(const nlohmann::ordered_json& part) {
  if (part.is_string()) return part.get<std::string>();
  if (part.is_number()) return number_text(part.get<double>());
  if (part.is_array()) {
    std::string words;
    for (const auto& each : part) {
      std::string text = part_text(each);
      if (text.empty()) continue;
      words += (words.empty() ? "" : " ") + text;
    }
    return words;
  }
  return "";
}

// The column arrives as JSON text. ["Lot A7", null, [20, "kg"]] becomes "Lot A7 · 20 kg"; a value
// that is no array gives empty text.
std::string detail_text(const json& detail) {
  const nlohmann::ordered_json parts =
      detail.is_string() ? parse_stored_json(detail.get<std::string>()).value_or(nullptr)
                         : nlohmann::ordered_json();
  if (!parts.is_array()) return "";
  std::string text;
  for (const auto& part : parts) {
    std::string piece = part_text(part);
    if (piece.empty()) continue;
    text += (text.empty() ? "" : " \xC2\xB7 ") + piece;
  }
  return text;
}

// Expense has no test of its own: a kind added to kViews without a line here would also get
// /expenses.
std::string route_of(std::string_view kind, const std::string& id, const std::string& farm_id) {
  if (kind == "stock") return "/inventory/" + id;
  if (kind == "batch") return "/trace/" + id;
  if (kind == "cycle") return "/farms/" + farm_id + "/crops/" + id;
  if (kind == "crop_type") return "/crops";
  if (kind == "sale") return "/trace/sale/" + id;
  if (kind == "worker") return "/workers";
  if (kind == "task") return "/tasks";
  if (kind == "animal") return "/livestock";
  if (kind == "equipment") return "/equipment";
  return "/expenses";
}

}  // namespace

ordered_json search_farm(DatabaseService& service, const std::string& farm_id,
                         const std::string& query, int limit) {
  const SearchQuery parsed = parse_search_query(query);
  ordered_json result = {{"query", parsed.text}, {"groups", ordered_json::array()}};
  if (parsed.words.empty()) return result;
  limit = std::clamp(limit, 1, kMaxSearchLimit);

  auto lease = service.getDatabase();
  std::set<std::string> indexed;
  for (const auto& row : lease->select(kIndexedKindsSql)) indexed.insert(row["name"]);
  // This trigger stands for the whole index. Without it the call throws, because an empty result
  // would read as "nothing found".
  if (!indexed.count("search_docs_insert")) {
    throw std::runtime_error("Search is not available: the search index could not be built");
  }

  const ordered_json slots = lease->select(kFarmSlotSql, json::array({farm_id}));
  // A farm without a slot gets an empty result, not an error.
  if (slots.empty() || !slots[0]["slot"].is_number_integer()) return result;
  const long long slot = slots[0]["slot"].get<long long>();
  if (slot >= schema::kSearchFarmSlots) return result;

  // One long word is enough to choose the full-text statement; any short words are then checked
  // through $5.
  const bool full_text = !parsed.match.empty();
  const std::string short_words = parsed.short_words.dump();
  for (std::size_t i = 0; i < kViews.size(); ++i) {
    const KindView& view = kViews[i];
    if (!indexed.count("search_" + std::string(view.kind) + "_insert")) continue;
    const long long base = base_of(view.kind);
    // The order must follow $1 to $6 of both statements. The kind goes last as $7, which only the
    // title statement uses.
    json values = json::array({full_text ? parsed.match : parsed.prefix,
                               schema::search_block_first(base, slot),
                               schema::search_block_last(base, slot), farm_id, short_words, limit});
    if (!full_text) values.push_back(std::string(view.kind));
    const ordered_json rows =
        lease->select(full_text ? kind_sql()[i].full_text : kind_sql()[i].title_prefix, values);
    if (rows.empty()) continue;
    ordered_json hits = ordered_json::array();
    for (const auto& row : rows) {
      const std::string id = row["id"];
      std::string title = row["title"].is_string() ? row["title"].get<std::string>() : "";
      hits.push_back({{"kind", view.kind},
                      {"id", id},
                      {"title", title.empty() ? std::string(view.label) : title},
                      {"detail", detail_text(row["detail"])},
                      {"route", route_of(view.kind, id, farm_id)}});
    }
    result["groups"].push_back(
        {{"kind", view.kind}, {"label", view.label}, {"hits", std::move(hits)}});
  }
  return result;
}

}  // namespace data
