// The header search on a ten-year farm: 2,000 stock items with 100,000 movements, 1,000 cycles
// with a harvest batch each, 20,000 sales, 50,000 expenses, 20,000 tasks, 5,000 animals, next to a
// plain indexed lookup of one row and the LIKE scan the full-text index replaces, in the same run.
// Also the lot trace of a batch whose item has 50 movements and 50 sales.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/scratch_database.h"
#include "bridge/bridge.h"
#include "bridge/transaction.h"
#include "core/log.h"
#include "data/accounts/users.h"
#include "data/database_service.h"
#include "data/farms/farms.h"
#include "data/find/search.h"
#include "data/find/trace.h"
#include "data/stock/inventory.h"
#include "schema/migrations.h"

namespace {

using nlohmann::json;

// Sizes of the main farm; fill() divides them by its scale for the neighbour. kItems includes the
// one item made for each cycle, so it must stay above kCycles, or no bought-in stock is created
// and lookup_id stays empty.
constexpr int kItems = 2000;
constexpr int kMovements = 100000;
constexpr int kCycles = 1000;
constexpr int kSales = 20000;
constexpr int kExpenses = 50000;
constexpr int kTasks = 20000;
constexpr int kAnimals = 5000;
constexpr int kWorkers = 60;
constexpr int kEquipment = 150;

constexpr std::array<const char*, 24> kFirst = {
    "Ama", "Kofi",    "Kwame", "Abena", "Yaw",   "Efua",   "Kojo", "Akosua",
    "Esi", "Kwabena", "Adjoa", "Kweku", "Afua",  "Fiifi",  "Nana", "Ekow",
    "Yaa", "Kwesi",   "Araba", "Mensa", "Dzifa", "Selasi", "Edem", "Senam"};
constexpr std::array<const char*, 20> kLast = {
    "Mensah",  "Owusu", "Boateng", "Asante",     "Osei",  "Appiah",  "Addo",
    "Sarpong", "Ofori", "Darko",   "Acheampong", "Amoah", "Agyeman", "Badu",
    "Tetteh",  "Quaye", "Nkrumah", "Frimpong",   "Antwi", "Gyamfi"};
constexpr std::array<const char*, 16> kCrops = {
    "Tomatoes", "Maize",       "Cassava", "Yam",     "Plantain", "Pepper",    "Okra",  "Onion",
    "Cabbage",  "Garden eggs", "Rice",    "Sorghum", "Millet",   "Groundnut", "Cocoa", "Cowpea"};
constexpr std::array<const char*, 20> kExpenseWords = {
    "diesel",   "fertilizer", "seed",    "repair", "transport",   "labour",     "feed",
    "vaccine",  "packaging",  "rent",    "water",  "electricity", "tools",      "sacks",
    "spraying", "harvest",    "storage", "fuel",   "insurance",   "market levy"};
constexpr std::array<const char*, 10> kVendors = {
    "Shell Kumasi", "Agro Supplies Ltd", "Wienco",  "Yara Ghana", "Farmers Depot",
    "Total Tema",   "Kumasi Central",    "Chemico", "Dizengoff",  "Ecom Agro"};

// Both bounds of the distribution are inclusive, hence size() - 1; an empty list would wrap that
// around to a huge index.
std::string pick(std::mt19937& random, const auto& words) {
  return words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random)];
}

// Spreads an index over ten years: the last digit picks the year, the tens pick the month, and the
// day of the month moves on every 120. Index 47 gives 2023-05-01 and index 530 gives 2016-06-05.
// Days stop at 28, so each date exists in every month.
std::string day(int index) {
  const int year = 2016 + index % 10;
  const int month = 1 + index / 10 % 12;
  const int day_of_month = 1 + index / 120 % 28;
  // Ten characters of date and the terminating zero.
  char text[11];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day_of_month);
  return text;
}

// The base class is constructed first, so the service is ready when the constructor below starts
// filling it.
struct SearchFixture : bench_support::ScratchDatabase {
  std::string farm_id;
  std::string lookup_id;
  std::string traced_batch;

  // Both farms belong to the same owner, because add_farm() creates the account once and reuses
  // it. At scale 10 the neighbour gets 100 cycles, 200 items and 10,000 movements.
  SearchFixture() {
    farm_id = add_farm();
    // A neighbour's farm, so the farm filter has something to leave out.
    const std::string other = add_farm("Other");
    fill(farm_id, 1);
    fill(other, 10);
  }

  // One farm's ten years, `scale` times smaller for the neighbour.
  void fill(const std::string& farm, int scale) {
    // A fixed seed for each farm, 43 for the main one and 52 for the neighbour, so names and words
    // are the same in every run and timings can be compared.
    std::mt19937 random(42 + scale);
    auto lease = service->getDatabase();
    // One transaction for the whole farm; otherwise each of the many inserts would be committed on
    // its own.
    bridge::Transaction transaction(*lease);
    const std::string now = data::DatabaseService::now_iso();
    auto id = [&] { return service->generate_id(); };

    const std::string type_id = id();
    lease->execute(
        "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) VALUES ($1, $2, "
        "'Tomatoes', $3, $3)",
        json::array({type_id, farm, now}));
    // Harvest items come first, in cycle order, and bought-in stock after them. The movement and
    // sale loops go round this list, and items[0] belongs to the traced batch.
    std::vector<std::string> items;
    for (int i = 0; i < kCycles / scale; ++i) {
      const std::string crop = pick(random, kCrops);
      // The rows refer to each other by these ids, so they are inserted parent first: cycle,
      // batch, then the stock item that names both.
      const std::string cycle_id = id(), batch_id = id(), item_id = id();
      std::string prefix = crop.substr(0, 3);
      // toupper() is undefined for negative values, which a plain char may hold, hence the cast.
      for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::string digits = day(i);
      digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
      // The crop's first three letters, the date without dashes and a number from 001 to 003:
      // Maize in cycle 530 would get MAI-20160605-003. The batch and its stock item carry the same
      // lot.
      const std::string lot = prefix + "-" + digits + "-00" + std::to_string(1 + i % 3);
      lease->execute(
          "INSERT INTO crop_cycles (id, farm_id, crop_type_id, cycle_name, name, planting_date, "
          "status, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, 'harvested', $7, $7)",
          json::array({cycle_id, farm, type_id,
                       crop + " " + day(i).substr(0, 4) + " cycle " + std::to_string(i), crop,
                       day(i), now}));
      lease->execute(
          "INSERT INTO harvest_batches (id, crop_cycle_id, batch_number, harvest_date, quantity, "
          "unit, created_at, updated_at) VALUES ($1, $2, $3, $4, 100, 'kg', $5, $5)",
          json::array({batch_id, cycle_id, lot, day(i), now}));
      lease->execute(
          "INSERT INTO inventory (id, farm_id, crop_cycle_id, harvest_batch_id, product_name, "
          "product_type, quantity, unit, batch_lot_number, created_at, updated_at) VALUES ($1, "
          "$2, $3, $4, $5, 'finished_goods', 100, 'kg', $6, $7, $7)",
          json::array({item_id, farm, cycle_id, batch_id, crop, lot, now}));
      items.push_back(item_id);
      if (i == 0 && scale == 1) traced_batch = batch_id;
    }
    // Goes on counting from the harvest items, so the total is kItems / scale: on the main farm i
    // runs from 1000 to 1999.
    for (int i = static_cast<int>(items.size()); i < kItems / scale; ++i) {
      const std::string item_id = id();
      lease->execute(
          "INSERT INTO inventory (id, farm_id, product_name, product_type, quantity, unit, "
          "supplier, batch_lot_number, created_at, updated_at) VALUES ($1, $2, $3, 'supplies', "
          "50, 'bags', $4, $5, $6, $6)",
          json::array({item_id, farm, pick(random, kExpenseWords) + " " + std::to_string(i),
                       pick(random, kVendors), "PO-" + std::to_string(100000 + i), now}));
      items.push_back(item_id);
      // The first bought-in item of the main farm, which has no cycle or batch behind it.
      if (i == kCycles && scale == 1) lookup_id = item_id;
    }
    // Dealt out in turn, so 100,000 movements over 2,000 items give each one 50. The rows are
    // history alone: the quantity in inventory is not touched.
    for (int i = 0; i < kMovements / scale; ++i) {
      lease->execute(
          "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, "
          "quantity_change, previous_quantity, new_quantity, reason, movement_date, created_at) "
          "VALUES ($1, $2, $3, 'out', -1, 100, 99, 'Used', $4, $4)",
          json::array({id(), items[static_cast<std::size_t>(i) % items.size()], farm, now}));
    }
    // Also dealt out in turn: 20,000 sales over 2,000 items make ten for each, the traced item
    // included.
    for (int i = 0; i < kSales / scale; ++i) {
      lease->execute(
          "INSERT INTO sales (id, farm_id, inventory_id, quantity, unit, unit_price, total_value, "
          "quality_grade, packaging_type, sale_date, customer_name, payment_terms, created_at, "
          "updated_at) VALUES ($1, $2, $3, 1, 'kg', 2, 2, 'standard', 'bulk', $4, $5, "
          "'immediate', $6, $6)",
          json::array({id(), farm, items[static_cast<std::size_t>(i) % items.size()], day(i),
                       pick(random, kFirst) + " " + pick(random, kLast), now}));
    }
    for (int i = 0; i < kExpenses / scale; ++i) {
      lease->execute(
          "INSERT INTO expenses (id, farm_id, description, category, amount, date, vendor, tags, "
          "created_at, updated_at) VALUES ($1, $2, $3, 'operations', 10, $4, $5, $6, $7, $7)",
          json::array({id(), farm, pick(random, kExpenseWords) + " for " + pick(random, kCrops),
                       day(i), pick(random, kVendors), pick(random, kExpenseWords), now}));
    }
    for (int i = 0; i < kTasks / scale; ++i) {
      lease->execute(
          "INSERT INTO tasks (id, farm_id, title, description, created_date, created_at, "
          "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $6)",
          json::array({id(), farm,
                       pick(random, kExpenseWords) + " on plot " + std::to_string(i % 40),
                       "Ask " + pick(random, kFirst), day(i), now}));
    }
    // Tags run from GH-10000 to GH-14999 on the main farm and to GH-10499 on the neighbour's.
    for (int i = 0; i < kAnimals / scale; ++i) {
      lease->execute(
          "INSERT INTO livestocks (id, farm_id, type, tag_number, name, acquisition_date, "
          "created_at, updated_at) VALUES ($1, $2, 'goat', $3, $4, $5, $6, $6)",
          json::array(
              {id(), farm, "GH-" + std::to_string(10000 + i), pick(random, kFirst), day(i), now}));
    }
    for (int i = 0; i < kWorkers / scale; ++i) {
      lease->execute(
          "INSERT INTO workers (id, farm_id, name, role, join_date, created_at, updated_at) "
          "VALUES ($1, $2, $3, 'Picker', $4, $5, $5)",
          json::array({id(), farm, pick(random, kFirst) + " " + pick(random, kLast), day(i), now}));
    }
    for (int i = 0; i < kEquipment / scale; ++i) {
      lease->execute(
          "INSERT INTO equipment (id, farm_id, name, type, serial_number, created_at, updated_at) "
          "VALUES ($1, $2, $3, 'tractor', $4, $5, $5)",
          json::array(
              {id(), farm, "Machine " + std::to_string(i), "SN-" + std::to_string(7000 + i), now}));
    }
    // The traced lot: its item sold 50 times.
    if (scale == 1) {
      // These come on top of the ten sales the round above gave items[0]. They also add 50 rows
      // that the surname search can match.
      for (int i = 0; i < 50; ++i) {
        lease->execute(
            "INSERT INTO sales (id, farm_id, inventory_id, quantity, unit, unit_price, "
            "total_value, quality_grade, packaging_type, sale_date, customer_name, payment_terms, "
            "created_at, updated_at) VALUES ($1, $2, $3, 1, 'kg', 2, 2, 'standard', 'bulk', $4, "
            "'Ama Mensah', 'immediate', $5, $5)",
            json::array({id(), farm, items[0], day(i), now}));
      }
    }
    transaction.commit();
  }
};

// Built at the first call and shared by all the benchmarks, so the long fill is paid for once. As
// a static it is destroyed at normal exit, which also removes the scratch folder.
SearchFixture& fixture() {
  static SearchFixture shared;
  return shared;
}

void BM_IndexedLookupBaseline(benchmark::State& state) {
  fixture();  // built outside the timed loop
  for (auto _ : state) {
    auto row = data::get_inventory_item(*fixture().service, fixture().lookup_id);
    // A lookup that finds nothing may be quicker, so a missing row must not pass as a valid
    // timing.
    if (row.is_null()) state.SkipWithError("expected the item");
  }
}
BENCHMARK(BM_IndexedLookupBaseline)->Unit(benchmark::kMicrosecond);

// What a search of the expenses alone would cost without the index: a scan for a word nobody used.
void BM_LikeScanOfExpensesBaseline(benchmark::State& state) {
  // Nothing matches, so LIMIT 5 never ends the scan early and all 50,000 expenses of the farm are
  // tested. The leading % rules out an ordinary index on the text, and taking the connection is
  // part of the measured time.
  for (auto _ : state) {
    auto lease = fixture().service->getDatabase();
    auto rows = lease->select(
        "SELECT id FROM expenses WHERE farm_id = $1 AND (description LIKE $2 OR vendor LIKE $2 "
        "OR tags LIKE $2) LIMIT 5",
        json::array({fixture().farm_id, "%zqxv%"}));
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_LikeScanOfExpensesBaseline)->Unit(benchmark::kMicrosecond);

// One search per iteration, with the hits of all groups added up. The count starts again each
// time, so what is reported belongs to the last search and does not grow with the number of
// iterations.
void BM_SearchFarm(benchmark::State& state, const char* query) {
  std::size_t hits = 0;
  for (auto _ : state) {
    auto result = data::search_farm(*fixture().service, fixture().farm_id, query, 5);
    hits = 0;
    for (const auto& group : result["groups"]) hits += group["hits"].size();
  }
  // Shown beside the time, so a search that is fast because it found nothing can be told apart.
  state.counters["hits"] = static_cast<double>(hits);
}
// About one sale in twenty has this surname, some 1,000 rows, besides the 50 sales of the traced
// item.
BENCHMARK_CAPTURE(BM_SearchFarm, customer_surname, "mensah")->Unit(benchmark::kMicrosecond);
// Starts inside the lot number, at month and day. Only cycles 530 to 539 fall on 5 June, so ten
// lots of the main farm contain it and none of the neighbour's.
BENCHMARK_CAPTURE(BM_SearchFarm, lot_fragment, "0605-00")->Unit(benchmark::kMicrosecond);
// The words are not adjacent in the data, where a description reads "diesel for Maize". About one
// expense in 320 has both, roughly 150 rows.
BENCHMARK_CAPTURE(BM_SearchFarm, two_words, "diesel maize")->Unit(benchmark::kMicrosecond);
// The worst case for the number of matches: every expense description contains this word.
BENCHMARK_CAPTURE(BM_SearchFarm, common_word, "for")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchFarm, no_match, "zqxv")->Unit(benchmark::kMicrosecond);
// A very short query, found inside names and words such as Cabbage and labour.
BENCHMARK_CAPTURE(BM_SearchFarm, two_letters, "ab")->Unit(benchmark::kMicrosecond);
// Lower case against upper-case tags, and a prefix of ten of them: GH-12340 to GH-12349.
BENCHMARK_CAPTURE(BM_SearchFarm, tag_number, "gh-1234")->Unit(benchmark::kMicrosecond);

// Follows the batch of cycle 0, whose item has 50 movements and, with the extra ones, 60 sales.
void BM_TraceBatch(benchmark::State& state) {
  for (auto _ : state) {
    auto trace = data::trace_batch(*fixture().service, fixture().traced_batch);
    benchmark::DoNotOptimize(trace);
  }
}
BENCHMARK(BM_TraceBatch)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main(), which runs the benchmarks registered above.
BENCHMARK_MAIN();
