// Fills a fresh data folder with a farm that has kept its records for ten years (or, with
// --small, the same shape with about ten rows a table), through the data operations themselves,
// so every row is what the application writes. Events run in date order under a seeded clock:
// this program's core::now_iso() replaces the system clock's, so created_at, movement dates and
// "today" follow the simulated day. Values are the same for the same --seed and --end; ids
// come from the data service and differ between runs.
//
// Usage: build/bench/seed --data-dir DIR [--seed N] [--small] [--end YYYY-MM-DD]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/transaction.h"
#include "core/clock.h"
#include "core/log.h"
#include "data/accounts/users.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_records.h"
#include "data/crops/crop_types.h"
#include "data/crops/harvest_batches.h"
#include "data/crops/harvest_processing.h"
#include "data/crops/repackaging.h"
#include "data/database_service.h"
#include "data/equipment/equipment.h"
#include "data/expenses/expenses.h"
#include "data/farms/farms.h"
#include "data/farms/settings.h"
#include "data/livestock/livestock.h"
#include "data/sales/sales.h"
#include "data/stock/inventory.h"
#include "data/workforce/tasks.h"
#include "data/workforce/workers.h"
#include "schema/migrations.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// --- The simulated clock ------------------------------------------------------------------

// Days since 1970-01-01 of the simulated day, and a per-day counter so that every instant the
// data service takes is distinct and increasing (07:00:00.000, then one second per write).
long long g_day = 0;
// Goes up by one at each core::now_iso() call, whoever makes it, and back to zero when set_day()
// moves to another day.
long long g_tick = 0;

// Works in UTC, so the machine's time zone cannot shift a date: day 0 is 1970-01-01 and day 365 is
// 1971-01-01.
std::string day_text(long long day) {
  const std::time_t seconds = static_cast<std::time_t>(day) * 86400;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday);
  return text;
}

std::string instant_text(long long day, long long tick) {
  // Tick 0 is 07:00:00 and tick 90 is 07:01:30. The cap of 50,400 ticks stops the clock at
  // 21:00:00, so a very busy day cannot spill past midnight; instants beyond the cap repeat.
  const long long seconds = 7 * 3600 + std::min<long long>(tick, 14 * 3600);
  char text[64];
  std::snprintf(text, sizeof text, "%sT%02lld:%02lld:%02lld.000Z", day_text(day).c_str(),
                seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

void set_day(long long day) {
  // Several events share a day, so the counter restarts only when the day changes. Resetting it
  // for each event would hand out the same instants again.
  if (day != g_day) g_tick = 0;
  g_day = day;
}

long long parse_day(const std::string& text) {
  // strptime() sets just the fields it reads, so the rest have to start at zero for timegm() to
  // give midnight.
  std::tm utc{};
  if (!strptime(text.c_str(), "%Y-%m-%d", &utc)) throw std::invalid_argument("bad date " + text);
  // timegm() reads the fields as UTC, the reverse of day_text(). Midnight is an exact multiple of
  // 86,400 seconds, so the division loses nothing: 1970-01-02 gives 1.
  return static_cast<long long>(timegm(&utc)) / 86400;
}

}  // namespace

namespace core {
// The unnamed namespace is closed around this definition because it needs external linkage for the
// data code to link to it. Each call uses up a tick, including the calls this program makes
// itself.
std::string now_iso() { return instant_text(g_day, g_tick++); }
}  // namespace core

namespace {

// --- Sizes --------------------------------------------------------------------------------

struct Sizes {
  int crop_types;
  // Includes the perennial block, which is cycle 0.
  int cycles;
  int long_cycle_records;  // the perennial block whose detail page is the long one
  // Shared out evenly among the cycles other than the perennial one, dropping the remainder:
  // 45,000 over 399 cycles makes 112 each.
  int other_records;
  // Includes the feed item, which is supply 0.
  int supplies;
  int big_item_movements;  // the feed item with the long history
  int supply_movements;
  // At least one is needed, because record_sale() falls back on these when no harvest has stock.
  int finished_goods;
  int sales;
  int expenses;
  int tasks;
  int workers;
  int animals;
  int equipment;
};

// Both constants are filled by position, so a new field in Sizes needs its value at the same place
// in each of them.
constexpr Sizes kTenYears{24, 400,   5000,  45000, 120, 10000, 68500,
                          8,  20000, 50000, 20000, 60,  5000,  120};
constexpr Sizes kSmall{3, 10, 10, 10, 6, 10, 10, 3, 10, 10, 10, 10, 10, 10};
// Counted as 365 days each, so the run covers 3,650 days and starts two or three days later than
// the same date ten years back.
constexpr int kYears = 10;

struct Options {
  std::filesystem::path data_dir;
  unsigned seed = 1;
  bool small = false;
  std::string end;  // default today (UTC)
};

// Returns nothing for an unknown word, for an option whose value is missing or when no folder is
// given; main() then prints the usage.
std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that stands last has no value, so it matches none of the branches that need one
    // and ends up in the final else.
    const bool has_value = i + 1 < argc;
    if (arg == "--data-dir" && has_value) {
      // The increment steps over the value, so the loop does not read it as an option.
      options.data_dir = argv[++i];
    } else if (arg == "--seed" && has_value) {
      options.seed = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (arg == "--end" && has_value) {
      options.end = argv[++i];
    } else if (arg == "--small") {
      options.small = true;
    } else {
      return std::nullopt;
    }
  }
  if (options.data_dir.empty()) return std::nullopt;
  return options;
}

// --- Value pools --------------------------------------------------------------------------

struct CropKind {
  const char* name;
  const char* variety;
  const char* category;
  // Used for the expected harvest date, and with up to 19 extra days for the day the cycle ends.
  int growing_days;
  const char* unit;
  double yield_per_acre;
  double price;  // per unit
};

// Twelve kinds serve any number of crop types: crop_of() and create_crop_type() wrap around the
// end of the table.
constexpr CropKind kCrops[] = {
    {"Tomato", "Roma", "Vegetables", 85, "kg", 9000, 6.5},
    {"Maize", "Obatanpa", "Grains", 110, "kg", 2500, 3.2},
    {"Cassava", "Bankye Hemaa", "Tubers", 300, "kg", 12000, 1.8},
    {"Pepper", "Legon 18", "Vegetables", 95, "kg", 5000, 9.0},
    {"Onion", "Bawku Red", "Vegetables", 120, "kg", 8000, 5.5},
    {"Okra", "Clemson Spineless", "Vegetables", 60, "kg", 4000, 7.0},
    {"Yam", "Pona", "Tubers", 240, "kg", 10000, 4.0},
    {"Groundnut", "Chinese", "Legumes", 100, "kg", 1500, 8.5},
    {"Soybean", "Jenguma", "Legumes", 105, "kg", 1800, 6.0},
    {"Cabbage", "Oxylus", "Vegetables", 90, "kg", 11000, 3.5},
    {"Watermelon", "Charleston Grey", "Fruits", 80, "kg", 15000, 2.5},
    {"Garden Egg", "Black Beauty", "Vegetables", 100, "kg", 7000, 5.0},
};

constexpr const char* kSupplyNames[] = {"NPK 15-15-15",
                                        "Urea",
                                        "Sulphate of Ammonia",
                                        "Tomato Seed",
                                        "Maize Seed",
                                        "Pepper Seed",
                                        "Glyphosate",
                                        "Mancozeb",
                                        "Lambda-cyhalothrin",
                                        "Diesel",
                                        "Drip Tape",
                                        "Jute Sacks",
                                        "Crates",
                                        "Poultry Vaccine",
                                        "Mineral Lick",
                                        "Twine"};
// Runs parallel to kSupplyNames: the same index gives the unit of that product, so both lists must
// keep the same length and order.
constexpr const char* kSupplyUnits[] = {"bags", "bags",  "bags", "kg",   "kg",    "kg",
                                        "l",    "kg",    "l",    "l",    "rolls", "pcs",
                                        "pcs",  "vials", "kg",   "rolls"};
constexpr const char* kCustomers[] = {
    "Abena Mensah", "Kwame Boateng",        "Ama Serwaa",    "Kofi Asante",    "Yaa Owusu",
    "Esi Appiah",   "Kojo Darko",           "Akua Frimpong", "Makola Traders", "Kumasi Fresh Ltd",
    "Accra Hotels", "Tamale Market Queens", "Green Grocers", "Osu Restaurant", "Adjoa Nyarko"};
constexpr const char* kExpenseCategories[] = {
    "Seeds & Plants", "Fertilizers", "Tools & Equipment", "Maintenance", "Labor",
    "Utilities",      "Fuel"};
constexpr const char* kVendors[] = {"Agro Inputs Ltd", "Wienco",    "Yara Ghana",
                                    "Shell Tema",      "ECG",       "Ghana Water",
                                    "Kumasi Hardware", "Local crew"};
constexpr const char* kPaymentMethods[] = {"Cash", "Credit Card", "Check", "Bank Transfer",
                                           "Auto Pay"};
constexpr const char* kTaskCategories[] = {"Maintenance", "Irrigation", "Harvesting", "Testing",
                                           "Planting"};
constexpr const char* kTaskVerbs[] = {"Weed",   "Irrigate",  "Spray", "Harvest", "Inspect",
                                      "Repair", "Fertilise", "Scout", "Prune",   "Plant"};
// A repeated entry is a weight: pick() gives each slot the same chance, so half of the workers are
// field workers. kAnimalTypes does the same with chickens, three slots of seven.
constexpr const char* kRoles[] = {"Farm Manager", "Crop Specialist", "Equipment Operator",
                                  "Field Worker", "Field Worker",    "Field Worker"};
constexpr const char* kFirstNames[] = {"Kwame", "Ama",   "Kofi", "Akosua", "Yaw",   "Efua",
                                       "Kwesi", "Adwoa", "Kojo", "Abena",  "Fiifi", "Afia"};
constexpr const char* kLastNames[] = {"Mensah", "Owusu", "Asante", "Boateng", "Appiah",
                                      "Darko",  "Osei",  "Addo",   "Quaye",   "Tetteh"};
constexpr const char* kAnimalTypes[] = {"Chicken", "Chicken", "Chicken", "Goat",
                                        "Sheep",   "Cattle",  "Pig"};
constexpr const char* kEquipmentTypes[] = {"Tractor", "Harvester", "Irrigation", "Climate Control",
                                           "Planter"};
constexpr const char* kGrowthStages[] = {"seedling", "vegetative", "flowering", "fruiting",
                                         "mature"};

class Random {
 public:
  // All values come from this one engine in call order, so a draw that is added, removed or moved
  // changes everything drawn after it for the same seed. The standard leaves the distributions'
  // algorithms open, so another standard library may also give other values.
  explicit Random(unsigned seed) : engine_(seed) {}
  // Gives 0 to n - 1. n must be at least 1, since the distribution is undefined when its upper
  // bound is below its lower one; callers check for empty lists or rely on the sizes.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  double between(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(engine_);
  }
  // Takes one draw, and is true for about the share p of the calls: 0.05 means one in twenty.
  bool chance(double p) { return between(0, 1) < p; }
  // Taking the array by reference lets the compiler deduce its length, so a longer or shorter list
  // needs no other change.
  template <typename T, std::size_t N>
  const T& pick(const T (&values)[N]) {
    return values[below(static_cast<int>(N))];
  }

 private:
  std::mt19937 engine_;
};

// Two decimals, for money and measurements: 3.14159 becomes 314.159, then 314, then 3.14.
double round2(double value) { return std::round(value * 100) / 100; }

// --- The seeding run ----------------------------------------------------------------------

enum class Kind {
  // The order of these values is the order of events within a day, because plan() sorts by it. A
  // cycle starts before its records and ends after them, and sales come after the harvests, so a
  // crop can be sold on the day it was stored. The number also appears in run()'s error text.
  kStartCycle,
  kRecord,
  kEndCycle,
  kBigItemMove,
  kSupplyMove,
  kSale,
  kExpense,
  kTask,
  kWorker,
  kAnimal,
  kEquipment
};

struct Event {
  long long day;
  Kind kind;
  // Stays 0 for the other kinds, where nothing reads it.
  int index;  // the cycle of cycle events
};

struct Cycle {
  // Index into crop_type_ids_, which may hold more entries than kCrops; crop_of() maps it to the
  // crop's figures.
  int crop = 0;
  long long planted = 0;
  long long ends = 0;  // harvest (or failure) day; past the end for the ones still growing
  bool perennial = false;
  // Empty until start_cycle() has run; records and the end of the cycle need it.
  std::string id;
  std::string name;
  json form;  // as started, for the status change of a failed season
};

struct Item {
  std::string id;
  std::string name;
  std::string unit;
  // A running copy of the stock in the database, kept so that no event has to read it back. Any
  // change made through the data operations has to be made here too, or later events would draw
  // more than there is.
  double quantity = 0;
  // What one unit is sold for; supplies keep 0 because they are not sold here.
  double price = 0;
  std::string cycle_id;  // empty for bought-in stock
};

class Seeder {
 public:
  // Keeps a reference to the service, which therefore has to outlive the seeder. Nothing is
  // written until run().
  Seeder(data::DatabaseService& service, const Sizes& sizes, unsigned seed, long long end)
      : service_(service), sizes_(sizes), random_(seed), end_(end), start_(end - kYears * 365) {}

  // Creates the account, farms and settings on the first day, lets plan() add the opening stock
  // and the list of events, then replays that list in date order. Meant to be called once on an
  // empty database: events_ and the item lists are only added to.
  void run() {
    // Comes before the first write, because the timestamps follow the simulated day, which starts
    // out as 1970-01-01.
    set_day(start_);
    user_ = data::create_local_user(service_, kEmail, kPassword, "Kwabena Ofori");
    const std::string user_id = user_["id"].get<std::string>();
    farm_id_ = data::create_farm(service_, user_id, "Ofori Family Farm", "Techiman, Bono East",
                                 "Mixed crops, layers and small ruminants", "crop")
                   .id;
    // Animals are kept on a livestock farm of the same owner: the screens go by farm type.
    livestock_farm_id_ =
        data::create_farm(service_, user_id, "Ofori Livestock", "Techiman, Bono East",
                          "Layers, goats and sheep", "livestock")
            .id;
    // Makes sure the settings row exists before the next call changes its currency.
    data::get_or_create_farm_settings(service_, farm_id_);
    data::update_farm_settings(service_, user_id, farm_id_, {{"currency", "GHS"}});

    // Needs farm_id_, and writes crop types and stock while the clock still stands on the first
    // day.
    plan();
    auto lease = service_.getDatabase();
    // Lets the stock helpers reach the connection. The pointer is good only as long as the lease
    // above, hence the reset at the end.
    lease_ = &*lease;
    // A seed that fails is run again on a fresh folder: no need to wait for the disk.
    lease->execute("PRAGMA synchronous = OFF");
    // A negative cache size is in KiB, so this is 64 MiB. SQLite refuses to change the synchronous
    // setting inside a transaction, so these lines come before the first one is opened.
    lease->execute("PRAGMA cache_size = -65536");
    // Optional, so that it can be closed and opened again between batches. It opens when an event
    // needs it, which leaves none open if the last event just filled a batch.
    std::optional<bridge::Transaction> transaction;
    int in_transaction = 0;
    for (const Event& event : events_) {
      if (!transaction) transaction.emplace(*lease);
      // Has to come before apply(): the handlers take their dates from g_day, and the data
      // operations take theirs from the clock.
      set_day(event.day);
      try {
        apply(event);
      } catch (const std::exception& e) {
        // Adds the kind's number and the simulated day, as the data error alone would not say
        // where in ten years it happened. Event 5 is a sale.
        throw std::runtime_error("event " + std::to_string(static_cast<int>(event.kind)) + " on " +
                                 day_text(event.day) + ": " + e.what());
      }
      // Counts events, not rows, since one event may write several. The full run has about 224,000
      // events, so it takes five transactions.
      if (++in_transaction == 50000) {
        transaction->commit();
        transaction.reset();
        in_transaction = 0;
      }
    }
    // Commits the last, partly filled batch.
    if (transaction) transaction->commit();
    lease_ = nullptr;
  }

  // Valid after run(), which fills the ids; before that, at(0) throws on the empty list of cycles.
  void report(std::ostream& out, double seconds) const {
    out << "seeded " << day_text(start_) << " to " << day_text(end_) << " in " << seconds << " s\n";
    out << "sign in: " << kEmail << " / " << kPassword << "\n";
    out << "crop farm: " << farm_id_ << ", livestock farm: " << livestock_farm_id_ << "\n";
    out << "long item (" << sizes_.big_item_movements << "+ movements): /inventory/" << big_item_
        << "\n";
    out << "long cycle (" << sizes_.long_cycle_records << " records): /farms/" << farm_id_
        << "/crops/" << cycles_.at(0).id << "\n";
  }

  // Rows written per table, counted from the database itself.
  void report_tables(std::ostream& out) {
    // Takes its own connection, as run() gave its lease back when it returned.
    auto lease = service_.getDatabase();
    for (const char* table :
         {"users", "farms", "farm_permissions", "farm_settings", "crop_types", "crop_cycles",
          "crop_records", "harvest_batches", "repackaging", "inventory", "inventory_movements",
          "sales", "workers", "tasks", "livestocks", "equipment", "expenses"}) {
      // A table name cannot be a bound parameter, so it is joined into the statement; the names
      // come from the fixed list above.
      const auto rows = lease->select(std::string("SELECT COUNT(*) AS n FROM ") + table);
      out << "  " << table << ": " << rows.at(0)["n"].get<long long>() << "\n";
    }
  }

  static constexpr char kEmail[] = "farmer@ofori.farm";
  static constexpr char kPassword[] = "ten-years-of-records";

 private:
  // From the day after the start to the last day, both included: with 3,650 days below() gives 0
  // to 3,649, so start_ + 1 to end_. The first day is left to the accounts and the opening stock.
  long long random_day() { return start_ + 1 + random_.below(static_cast<int>(end_ - start_)); }

  void add(long long day, Kind kind, int index = 0) { events_.push_back({day, kind, index}); }

  // Each event gets its own random day, so some days have many and others none; the sort at the
  // end of plan() puts them in order.
  void add_many(int n, Kind kind) {
    for (int i = 0; i < n; ++i) add(random_day(), kind);
  }

  // Writes what must exist from the start, then collects the dated events without applying them.
  // All days are drawn here, but most details are drawn when the event is applied, so the order of
  // events also decides which values they get.
  void plan() {
    // Crop types and stock that exist from the first day.
    for (int i = 0; i < sizes_.crop_types; ++i) create_crop_type(i);
    for (int i = 0; i < sizes_.supplies; ++i) create_supply(i);
    for (int i = 0; i < sizes_.finished_goods; ++i) create_finished_good(i);
    // Supply 0 is the feed item; at() throws if the sizes ask for no supplies.
    big_item_ = supplies_.at(0).id;

    // Cycle 0 is the perennial block planted on the first day and still growing: the long
    // detail page. The others run one season each, spread over the years.
    cycles_.resize(std::max(1, sizes_.cycles));
    // The list has its full length before the loop, so the reference to each cycle stays valid.
    // There is at least one, which report() needs.
    for (std::size_t c = 0; c < cycles_.size(); ++c) {
      Cycle& cycle = cycles_[c];
      cycle.crop = random_.below(sizes_.crop_types);
      cycle.perennial = c == 0;
      cycle.planted = c == 0 ? start_ + 1 : random_day();
      const CropKind& kind = crop_of(cycle);
      // An end past the last day means the crop is still growing. A tomato cycle ends 85 to 104
      // days after planting; the perennial block ends one day beyond the run, so it gets no end
      // event.
      cycle.ends =
          cycle.perennial ? end_ + 1 : cycle.planted + kind.growing_days + random_.below(20);
      add(cycle.planted, Kind::kStartCycle, static_cast<int>(c));
      if (cycle.ends <= end_) add(cycle.ends, Kind::kEndCycle, static_cast<int>(c));
      // The 1 in max() prevents a division by zero when there is only the perennial cycle.
      const int records = cycle.perennial ? sizes_.long_cycle_records
                                          : sizes_.other_records / std::max(1, sizes_.cycles - 1);
      const long long last = std::min(cycle.ends, end_);
      for (int r = 0; r < records; ++r) {
        // below() needs at least 1. Planted on day 100 with the last day 185, the span is 85 and
        // the records fall on days 101 to 185.
        const long long span = std::max<long long>(1, last - cycle.planted);
        add(cycle.planted + 1 + random_.below(static_cast<int>(span)), Kind::kRecord,
            static_cast<int>(c));
      }
    }
    add_many(sizes_.big_item_movements, Kind::kBigItemMove);
    add_many(sizes_.supply_movements, Kind::kSupplyMove);
    add_many(sizes_.sales, Kind::kSale);
    add_many(sizes_.expenses, Kind::kExpense);
    add_many(sizes_.tasks, Kind::kTask);
    add_many(sizes_.workers, Kind::kWorker);
    add_many(sizes_.animals, Kind::kAnimal);
    add_many(sizes_.equipment, Kind::kEquipment);
    // A record never comes before its cycle's start, nor the end before the records.
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      // Day first, then kind. The sort is stable, so events that tie on both stay in the order
      // they were added, which keeps a run repeatable; std::sort could arrange them differently.
      if (a.day != b.day) return a.day < b.day;
      return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
  }

  const CropKind& crop_of(const Cycle& cycle) const {
    // Crop type 15 of 24 is the trial version of kind 3, so it grows and sells like pepper.
    return kCrops[cycle.crop % std::size(kCrops)];
  }

  // There is no default case, so a compiler that checks enum switches can point out a new kind
  // with no handler.
  void apply(const Event& event) {
    switch (event.kind) {
      case Kind::kStartCycle:
        return start_cycle(cycles_[event.index]);
      case Kind::kRecord:
        return add_record(cycles_[event.index]);
      case Kind::kEndCycle:
        return end_cycle(cycles_[event.index]);
      case Kind::kBigItemMove:
        return move_big_item();
      case Kind::kSupplyMove:
        return move_supply();
      case Kind::kSale:
        return record_sale();
      case Kind::kExpense:
        return add_expense();
      case Kind::kTask:
        return add_task();
      case Kind::kWorker:
        return add_worker();
      case Kind::kAnimal:
        return add_animal();
      case Kind::kEquipment:
        return add_equipment();
    }
  }

  void create_crop_type(int i) {
    const CropKind& kind = kCrops[i % std::size(kCrops)];
    // With 24 types, the first twelve have plain names and the next twelve repeat them with the
    // suffix, which keeps the names apart.
    const std::string suffix = i < static_cast<int>(std::size(kCrops)) ? "" : " (trial)";
    const auto row =
        data::create_crop_type(service_, farm_id_,
                               {{"name", std::string(kind.name) + suffix},
                                {"variety", kind.variety},
                                {"category", kind.category},
                                {"typical_growing_days", kind.growing_days},
                                {"typical_yield_per_unit", kind.yield_per_acre},
                                {"yield_unit", kind.unit},
                                {"area_unit", "acres"},
                                {"notes", "Grown on the farm since the first season"}});
    // Pushed in the order of i, so that Cycle::crop finds its type by position.
    crop_type_ids_.push_back(row["id"].get<std::string>());
  }

  void create_supply(int i) {
    data::NewInventoryItem item;
    const std::size_t pool = std::size(kSupplyNames);
    // Item 0 is the feed. Later ones take the pool's names in turn, with the round number once the
    // pool is used up: item 1 is "Urea" and item 17 is "Urea #1". The first pool name first shows
    // up at item 16, as its place in round 0 goes to the feed.
    item.product_name =
        std::string(i == 0 ? "Layer Feed" : kSupplyNames[i % pool]) +
        (i > 0 && i >= static_cast<int>(pool) ? " #" + std::to_string(i / pool) : "");
    item.product_type = i % 3 == 0 ? "raw_material" : "supplies";
    item.unit = i == 0 ? "bags" : kSupplyUnits[i % pool];
    item.quantity = 200 + random_.below(300);
    item.category = i % 2 == 0 ? "inputs" : "consumables";
    item.unit_cost = round2(random_.between(5, 250));
    item.location = random_.chance(0.5) ? "Main Store" : "Field Shed";
    item.supplier = random_.pick(kVendors);
    item.purchase_date = day_text(start_);
    item.min_stock_level = 20;
    item.reorder_point = 40;
    item.reorder_quantity = 200;
    const auto row = data::create_inventory_item(service_, farm_id_, item);
    // The 0 is the sale price and the empty text the cycle: this is bought-in stock, and the
    // quantity starts equal to what was just stored.
    supplies_.push_back(
        {row["id"].get<std::string>(), *item.product_name, *item.unit, item.quantity, 0, ""});
  }

  void create_finished_good(int i) {
    constexpr const char* kGoods[] = {"Eggs (crate)", "Goat Meat",   "Honey", "Palm Oil",
                                      "Shea Butter",  "Smoked Fish", "Gari",  "Plantain Chips"};
    constexpr const char* kUnits[] = {"crates", "kg", "jars", "l", "kg", "kg", "bags", "packs"};
    data::NewInventoryItem item;
    item.product_name = kGoods[i % std::size(kGoods)];
    item.product_type = "finished_goods";
    item.unit = kUnits[i % std::size(kUnits)];
    item.quantity = 500;
    item.category = "produce";
    item.unit_cost = round2(random_.between(10, 60));
    item.location = "Farm Shop";
    item.purchase_date = day_text(start_);
    item.min_stock_level = 30;
    const auto row = data::create_inventory_item(service_, farm_id_, item);
    // Sold at 1.6 times its cost, so a cost of 25 gives a price of 40. The empty cycle id is how
    // record_sale() recognises shop goods.
    goods_.push_back({row["id"].get<std::string>(), *item.product_name, *item.unit, 500,
                      round2(*item.unit_cost * 1.6), ""});
  }

  // Names the cycle, takes one supply for planting, starts it through the data operation and keeps
  // the id that later events need.
  void start_cycle(Cycle& cycle) {
    const CropKind& kind = crop_of(cycle);
    const std::string type_id = crop_type_ids_[cycle.crop];
    const std::string year = day_text(cycle.planted).substr(0, 4);
    cycle.name = cycle.perennial ? "Mango Orchard Block A"
                                 : std::string(kind.name) + " " + year + " Plot " +
                                       std::to_string(1 + random_.below(12));
    const double acres = cycle.perennial ? 12 : round2(random_.between(0.5, 6));
    json usages = json::array();
    // Supply 0 is left out, since the feed is not used on a field; at least one other supply is
    // needed for the draw below to be valid.
    if (!cycle.perennial && supplies_.size() > 1) {
      Item& input = supplies_[1 + random_.below(static_cast<int>(supplies_.size()) - 1)];
      const double used = 1 + random_.below(5);
      // Tops up first, so the stock covers the amount that start_crop_cycle() is told was used.
      restock_if_short(input, used);
      usages.push_back({{"itemId", input.id}, {"quantityUsed", used}, {"notes", "At planting"}});
      // Keeps the running copy in step with the usage passed on below.
      input.quantity -= used;
    }
    // Stored with the cycle because end_cycle() sends the whole form again when a season fails.
    // Two acres of tomato give an expected yield of 18,000 kg.
    cycle.form = {{"cycle_name", cycle.name},
                  {"planting_date", day_text(cycle.planted)},
                  {"expected_harvest_date", day_text(cycle.planted + kind.growing_days)},
                  {"area_planted", acres},
                  {"area_unit", "acres"},
                  {"yield_expected", std::round(acres * kind.yield_per_acre)},
                  {"yield_unit", kind.unit},
                  {"notes", "Planted on " + day_text(cycle.planted)}};
    const auto row =
        data::start_crop_cycle(service_, {{"id", type_id}}, farm_id_, cycle.form, usages);
    cycle.id = row["id"].get<std::string>();
  }

  void add_record(const Cycle& cycle) {
    static constexpr const char* kTypes[] = {"growth",    "weather", "irrigation", "pest_scout",
                                             "fertilize", "notes",   "maintenance"};
    const std::string type = random_.pick(kTypes);
    // Keeps the keys in the order written here, so the stored text reads in that order too; plain
    // json would sort them.
    ordered_json data;
    if (type == "growth") {
      // The ranges keep each record believable. In the weather branch the lowest high, 28, is
      // above the highest low, 25, and for irrigation the soil moisture is 10 to 29 before and 30
      // to 49 after, so it rises each time.
      data = {{"plant_height", round2(random_.between(5, 180))},
              {"canopy_width", round2(random_.between(5, 90))},
              {"leaf_count", 4 + random_.below(60)},
              {"growth_stage", random_.pick(kGrowthStages)},
              {"health_rating", random_.chance(0.8) ? "good" : "fair"}};
    } else if (type == "weather") {
      data = {{"temperature_high", round2(random_.between(28, 38))},
              {"temperature_low", round2(random_.between(18, 25))},
              {"humidity", random_.below(60) + 35},
              {"rainfall", round2(random_.between(0, 40))},
              {"wind_speed", round2(random_.between(0, 25))},
              {"conditions", random_.chance(0.6) ? "sunny" : "rainy"}};
    } else if (type == "irrigation") {
      data = {{"irrigation_method", "drip"},
              {"duration_minutes", 30 + random_.below(90)},
              {"water_amount", 500 + random_.below(3000)},
              {"soil_moisture_before", 10 + random_.below(20)},
              {"soil_moisture_after", 30 + random_.below(20)}};
    } else if (type == "pest_scout") {
      data = {{"pest_type", random_.chance(0.5) ? "aphids" : "fall armyworm"},
              {"severity", random_.chance(0.7) ? "low" : "moderate"},
              {"location", "Rows " + std::to_string(1 + random_.below(40))},
              {"affected_plants", random_.below(50)},
              {"beneficial_insects", "ladybirds"}};
    } else if (type == "fertilize") {
      data = {{"fertilizer_type", "NPK"},
              {"npk_ratio", "15-15-15"},
              {"application_rate", 50 + random_.below(100)},
              {"application_method", "side dressing"}};
    } else if (type == "maintenance") {
      data = {{"activity_type", "weeding"},
              {"equipment_used", "hoes"},
              {"labor_hours", 2 + random_.below(16)},
              {"crew_size", 1 + random_.below(6)},
              {"completion_percentage", 100}};
    } else {
      // Reached by the "notes" type, the one without a branch of its own; a type added to kTypes
      // alone would land here as well.
      data = {{"observation_type", "general"}, {"priority", random_.chance(0.8) ? "low" : "high"}};
    }
    // The fields go in as JSON text, dated on the simulated day. About three records in ten also
    // get a remark naming a worker.
    data::create_crop_record(service_, {{"id", cycle.id}}, type, day_text(g_day), data.dump(),
                             random_.chance(0.3)
                                 ? std::optional<std::string>("Checked by " + worker_name())
                                 : std::nullopt);
  }

  // One of three outcomes: the season fails, the crop is harvested but not stored, or it is
  // harvested and taken into stock. Only the last adds to harvests_, so only those crops can be
  // sold.
  void end_cycle(const Cycle& cycle) {
    if (random_.chance(0.05)) {
      // A copy, so the cycle keeps its form as started; the update sends all the fields with the
      // failed status added.
      json form = cycle.form;
      form["status"] = "failed";
      data::update_crop_cycle(service_, {{"id", cycle.id}}, form);
      return;
    }
    const CropKind& kind = crop_of(cycle);
    // A quality factor times the yield per acre times an area drawn here, divided by ten: 1.0 x
    // 9,000 x 2 / 10 makes 1,800 kg of tomato. The ranges allow about 45 to 10,800 kg, so the
    // yield is never zero.
    const double yield =
        std::round(random_.between(0.6, 1.2) * kind.yield_per_acre * random_.between(0.5, 6) / 10);
    data::harvest_crop_cycle(service_, cycle.id, day_text(g_day), yield);
    if (random_.chance(0.1)) return;  // harvested, not yet taken into stock
    data::Harvest harvest{yield, kind.unit, random_.chance(0.7) ? "good" : "excellent",
                          day_text(g_day), std::nullopt};
    data::HarvestStock stock;
    stock.product_name = cycle.name;
    stock.classification = "finished_goods";
    stock.sales_channels = {"wholesale", "farmers_market"};
    stock.unit_cost = round2(kind.price / 2);
    stock.location = "Cold Room";
    stock.shelf_life_days = 30;
    // The first stored harvest is packed without a draw, so even a small run that stores a crop
    // has a repackaging; after that, about three in ten are.
    const bool packed = harvests_.empty() || random_.chance(0.3);
    if (packed) {
      stock.repackaging = json{{"package_size", 5},
                               {"package_unit", "kg"},
                               {"packaging_type", "bags"},
                               {"packaging_material", "jute"},
                               {"labor_hours", 1 + random_.below(6)},
                               {"repackaging_date", day_text(g_day)}};
    }
    const auto stored = data::process_harvest(
        service_, farm_id_, {{"id", cycle.id}, {"name", cycle.name}}, harvest, stock);
    const auto& item = stored["inventoryItem"];
    // Unit and quantity are read from the stored item, because packing may change both. A packed
    // unit is a 5 kg bag, so its price is five times the price per kg: 6.50 becomes 32.50 for
    // tomato.
    harvests_.push_back({item["id"].get<std::string>(), cycle.name, item["unit"].get<std::string>(),
                         item["quantity"].get<double>(), packed ? kind.price * 5 : kind.price,
                         cycle.id});
  }

  // Does nothing when there is enough. Otherwise it receives the shortage, rounded up, plus 200:
  // with 1.5 in stock and 4 needed that is 203, which makes 204.5. The stock and the running copy
  // both change.
  void restock_if_short(Item& item, double needed) {
    if (item.quantity >= needed) return;
    const double amount = std::ceil(needed - item.quantity) + 200;
    data::apply_quantity_change(*lease_, {item.id, amount, "Received: Restock", {}, "in"},
                                core::now_iso());
    item.quantity += amount;
  }

  // Records one delivery or one use of an item and keeps the running copy equal to it.
  void move(Item& item, double used_at_most) {
    // Deliveries now and then, use most days.
    if (random_.chance(0.15) || item.quantity < 1) {
      const double amount = 50 + random_.below(200);
      data::apply_quantity_change(
          *lease_,
          {item.id, amount, "Received: " + std::string(random_.pick(kVendors)), worker_name(),
           "in"},
          core::now_iso());
      item.quantity += amount;
    } else {
      // Uses 1 to used_at_most units, but no more than is left, so the stock cannot go below zero.
      // With 3.2 in stock and a draw of 5 it takes 3.2, and the next move is a delivery.
      const double used =
          std::min(item.quantity, 1.0 + random_.below(static_cast<int>(used_at_most)));
      data::apply_quantity_change(
          *lease_, {item.id, -used, "Used in the field", worker_name(), "out"}, core::now_iso());
      item.quantity -= used;
    }
  }

  void move_big_item() { move(supplies_.at(0), 6); }

  void move_supply() {
    // With the feed as the only supply there is nothing else to choose from, and below(0) would be
    // undefined.
    if (supplies_.size() < 2) return move_big_item();
    move(supplies_[1 + random_.below(static_cast<int>(supplies_.size()) - 1)], 10);
  }

  // Sells from a recent harvest with stock left, else from the farm shop's goods.
  void record_sale() {
    Item* item = nullptr;
    // Gives up after four draws, so sold-out harvests cannot hold the loop.
    for (int tries = 0; tries < 4 && !harvests_.empty() && !item; ++tries) {
      const int recent = std::min<int>(8, static_cast<int>(harvests_.size()));
      // Harvests are appended as they are stored, so the newest are at the end: with 20 of them,
      // this looks at positions 12 to 19.
      Item& candidate = harvests_[harvests_.size() - 1 - random_.below(recent)];
      if (candidate.quantity >= 1) item = &candidate;
    }
    if (!item) item = &goods_[random_.below(static_cast<int>(goods_.size()))];
    const double wanted = 1 + random_.below(40);
    // A harvest sells what it has left at most, while shop goods are topped up to the wanted
    // amount. Harvest stock therefore only runs down, until it falls below one unit and is passed
    // over.
    double quantity = item->cycle_id.empty() ? wanted : std::min(wanted, item->quantity);
    if (item->cycle_id.empty()) restock_if_short(*item, quantity);
    data::NewSale sale;
    if (!item->cycle_id.empty()) sale.crop_cycle_id = item->cycle_id;
    sale.inventory_id = item->id;
    sale.quantity = quantity;
    sale.unit_price = round2(item->price * random_.between(0.9, 1.2));
    sale.unit = item->unit;
    sale.currency = "GHS";
    sale.quality_grade = "standard";
    sale.packaging_type = "bags";
    sale.sale_date = day_text(g_day);
    sale.customer_name = random_.pick(kCustomers);
    sale.customer_contact = "024" + std::to_string(1000000 + random_.below(8999999));
    sale.payment_terms = random_.chance(0.6) ? "immediate" : "net_30";
    sale.payment_method = random_.chance(0.5) ? "cash" : "mobile_money";
    sale.tax_percentage = random_.chance(0.3) ? 12.5 : 0;
    sale.discount_percentage = random_.chance(0.1) ? 5 : 0;
    const auto row = data::record_sale(service_, farm_id_, sale);
    // Deducts the sale from the running copy, so a later sale sees what remains.
    item->quantity -= quantity;
    // Sales older than a month are settled; the recent ones are still open.
    if (end_ - g_day > 30) {
      const std::string id = row["id"].get<std::string>();
      data::update_sale_status(service_, id, "completed");
      data::update_sale_payment_status(service_, id, "paid");
      data::update_sale_delivery_status(service_, id, "delivered");
    }
  }

  void add_expense() {
    const std::string category = random_.pick(kExpenseCategories);
    // In the status below, an expense more than 45 days before the end is paid without a draw; for
    // newer ones half are left pending.
    data::create_expense(service_, farm_id_,
                         {{"description", category + " for " + month_name()},
                          {"category", category},
                          {"amount", round2(random_.between(20, 3000))},
                          {"date", day_text(g_day)},
                          {"vendor", random_.pick(kVendors)},
                          {"payment_method", random_.pick(kPaymentMethods)},
                          {"status", end_ - g_day > 45 || random_.chance(0.5) ? "paid" : "pending"},
                          {"receipt", random_.chance(0.7)},
                          {"tags", random_.chance(0.5) ? "season, field" : ""}});
  }

  void add_task() {
    const long long due = g_day + random_.below(21);
    // Judged against the end of the run, since the due date is up to 20 days after creation and
    // may lie beyond it. Of the tasks due more than three days before the end, about one in twenty
    // stays pending and so shows as overdue.
    const bool past = due < end_ - 3;
    data::NewTask task;
    task.title =
        std::string(random_.pick(kTaskVerbs)) + " block " + std::to_string(1 + random_.below(24));
    task.description = "Planned on " + day_text(g_day);
    task.status = past ? (random_.chance(0.95) ? "completed" : "pending")
                       : (random_.chance(0.3) ? "in_progress" : "pending");
    // The second draw happens only if the first fails, so the shares are 20% high, 40% medium and
    // 40% low.
    task.priority = random_.chance(0.2) ? "high" : random_.chance(0.5) ? "medium" : "low";
    task.assigned_to = worker_name();
    task.due_date = day_text(due);
    task.created_date = day_text(g_day);
    task.estimated_hours = 1 + random_.below(8);
    task.category = random_.pick(kTaskCategories);
    data::create_task(service_, farm_id_, task);
  }

  // Twelve first names and ten last names make 120 combinations, so two people may have the same
  // name.
  std::string person() {
    return std::string(random_.pick(kFirstNames)) + " " + random_.pick(kLastNames);
  }

  std::string worker_name() {
    // The owner's name stands in until the first worker has joined.
    return workers_.empty() ? "Kwabena Ofori"
                            : workers_[random_.below(static_cast<int>(workers_.size()))];
  }

  // Gives year and month as digits, such as 2021-07.
  std::string month_name() { return day_text(g_day).substr(0, 7); }

  void add_worker() {
    data::NewWorker worker;
    worker.name = person();
    // Numbered by position, which keeps the addresses distinct even when two names are equal.
    worker.email = "worker" + std::to_string(workers_.size() + 1) + "@ofori.farm";
    worker.phone = "020" + std::to_string(1000000 + random_.below(8999999));
    worker.role = random_.pick(kRoles);
    worker.status = random_.chance(0.8) ? "active" : "inactive";
    worker.join_date = day_text(g_day);
    worker.location = "Block " + std::to_string(1 + random_.below(6));
    data::create_worker(service_, farm_id_, worker);
    // Added after the row is stored, so tasks, records and equipment name only workers who have
    // already joined.
    workers_.push_back(worker.name);
  }

  void add_animal() {
    const std::string type = random_.pick(kAnimalTypes);
    // An animal born on the farm has the same birth and acquisition day; a bought one was 30 to
    // 329 days old when it came.
    const bool born = random_.chance(0.4);
    // Raised before use, so the first tag is TAG-10001 and no two animals share one.
    ++animals_;
    data::create_livestock(
        service_, livestock_farm_id_,
        {{"type", type},
         {"breed", type == "Chicken" ? "Isa Brown"
                   : type == "Goat"  ? "West African Dwarf"
                                     : "Local"},
         {"tag_number", "TAG-" + std::to_string(10000 + animals_)},
         {"name", type == "Cattle" ? person() : ""},
         {"gender", random_.chance(0.5) ? "female" : "male"},
         {"birth_date", day_text(g_day - (born ? 0 : 30 + random_.below(300)))},
         {"acquisition_date", day_text(g_day)},
         {"acquisition_type", born ? "born" : "purchased"},
         {"weight", round2(type == "Chicken" ? random_.between(1, 3) : random_.between(15, 400))},
         {"weight_unit", "kg"},
         {"health_status", random_.chance(0.9) ? "healthy" : "sick"},
         {"vaccination_status", random_.chance(0.85) ? "up_to_date" : "overdue"},
         {"current_location", type == "Chicken" ? "Layer House" : "Paddock"},
         {"notes", ""}});
  }

  void add_equipment() {
    const std::string type = random_.pick(kEquipmentTypes);
    // Drawn once because two fields need it: the current value below is 20% to 90% of this price.
    // The next maintenance falls between 30 days before and 89 days after the end of the run, so
    // some machines are already due.
    const double price = std::round(random_.between(500, 60000));
    data::create_equipment(
        service_, farm_id_,
        {{"name", type + " " + std::to_string(1 + random_.below(99))},
         {"type", type},
         {"model", "M" + std::to_string(100 + random_.below(900))},
         {"manufacturer", random_.chance(0.5) ? "Massey Ferguson" : "John Deere"},
         {"status", random_.chance(0.85) ? "operational" : "maintenance"},
         {"condition", random_.chance(0.6) ? "good" : "fair"},
         {"location", "Machine Shed"},
         {"purchase_date", day_text(g_day)},
         {"purchase_price", price},
         {"current_value", std::round(price * random_.between(0.2, 0.9))},
         {"next_maintenance", day_text(end_ + random_.below(120) - 30)},
         {"hours_used", random_.below(5000)},
         {"fuel_type", type == "Irrigation" ? "Electric" : "Diesel"},
         {"operator", worker_name()}});
  }

  data::DatabaseService& service_;
  Sizes sizes_;
  Random random_;
  long long end_;
  long long start_;
  // Set by run() for the event loop. restock_if_short() and move() use it without a check, so
  // plan() cannot call them.
  bridge::Connection* lease_ = nullptr;
  ordered_json user_;
  std::string farm_id_;
  std::string livestock_farm_id_;
  std::string big_item_;
  std::vector<Event> events_;
  std::vector<Cycle> cycles_;
  std::vector<std::string> crop_type_ids_;
  // Position 0 is the feed item with the long history; the others are picked from position 1 on.
  std::vector<Item> supplies_;
  std::vector<Item> goods_;
  // In the order they were stored, oldest first, which record_sale() counts on to find the recent
  // ones.
  std::vector<Item> harvests_;
  std::vector<std::string> workers_;
  int animals_ = 0;
};

}  // namespace

// Exits with 2 for a wrong command line, 1 for a database that exists or a run that fails, and 0
// on success.
int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::cerr << "usage: seed --data-dir DIR [--seed N] [--small] [--end YYYY-MM-DD]\n";
    return 2;
  }
  try {
    const std::filesystem::path file = options->data_dir / "acrewise.db";
    // Checked before the bridge is set up on the folder. Seeding over existing data would mix two
    // histories, so nothing is touched.
    if (std::filesystem::exists(file)) {
      std::cerr << "seed: " << file << " exists; give a fresh folder\n";
      return 1;
    }
    logging::set_min_level(logging::Level::kError);
    // The real clock is read here to find the last day, and the start is counted back from it.
    // Without --end the dates therefore move with the day of the run.
    const long long end = options->end.empty()
                              ? std::chrono::duration_cast<std::chrono::days>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count()
                              : parse_day(options->end);
    bridge::Bridge bridge(options->data_dir);
    // Bound before the service is created, so that the tables are there when the seeder first
    // writes.
    bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations());
    data::DatabaseService service(bridge);
    // A steady clock, so a change of the system time does not distort the duration.
    const auto started = std::chrono::steady_clock::now();
    Seeder seeder(service, options->small ? kSmall : kTenYears, options->seed, end);
    seeder.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    seeder.report(std::cout, seconds);
    seeder.report_tables(std::cout);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "seed: " << e.what() << "\n";
    return 1;
  }
}
