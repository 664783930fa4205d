/*
 * Keeps dated copies of the database in a backups folder, with the UTC time and kind of each copy
 * held in its file name and no separate index. create() has the caller write a ".partial" file,
 * checks it, renames it and then thins out old copies. The other methods rebuild their view from
 * the folder through list(), which accepts only names that backup_time can read back exactly. Name
 * building and parsing must therefore change together, or existing backups drop out of sight.
 */
#include "data/safety/backup_store.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/log.h"
#include "data/safety/sqlite_file.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// How many days, weeks and months keep a copy. One file can count for all three, so at most 7 + 4
// + 12 = 23 regular backups remain after thinning.
constexpr std::size_t kDailyKept = 7;
constexpr std::size_t kWeeklyKept = 4;
constexpr std::size_t kMonthlyKept = 12;
constexpr std::size_t kBeforeRestoreKept = 5;
constexpr char kBeforeRestore[] = ".before-restore";
constexpr char kPrefix[] = "acrewise-";
constexpr char kSuffix[] = "Z.db";
constexpr char kPartial[] = ".partial";

std::tm utc_of(BackupClock::time_point time) {
  std::time_t seconds = BackupClock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return parts;
}

int millis_of(BackupClock::time_point time) {
  auto since = time.time_since_epoch();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() %
                          1000);
}

long long day_of(BackupClock::time_point time) {
  return std::chrono::floor<std::chrono::days>(time).time_since_epoch().count();
}

// 1970-01-01 was a Thursday, so shifting by 3 days starts each week on a Monday.
long long week_of(BackupClock::time_point time) {
  long long day = day_of(time) + 3;
  // Division rounds toward zero, so negative days are shifted to round down. Monday 1970-01-05 is
  // day 4, giving 7 / 7 = 1, and the Sunday before it gives 6 / 7 = 0. For a shifted day of -1,
  // (-1 - 6) / 7 is -1, not 0.
  return day >= 0 ? day / 7 : (day - 6) / 7;
}

long long month_of(BackupClock::time_point time) {
  std::tm parts = utc_of(time);
  // One running number across years, so December 2023 is 24287 and January 2024 is 24288.
  return (parts.tm_year + 1900LL) * 12 + parts.tm_mon;
}

// Newest copy of each of the `count` most recent periods; `order` is newest first.
void keep_newest_per_period(const std::vector<BackupClock::time_point>& times,
                            const std::vector<std::size_t>& order,
                            long long (*period_of)(BackupClock::time_point), std::size_t count,
                            std::set<std::size_t>& kept) {
  std::set<long long> periods;
  for (std::size_t index : order) {
    if (periods.size() == count) break;
    // insert() reports true only for a period not seen before, and with newest first that is its
    // newest copy. Periods without a backup use up no place: for days 10, 10, 8, 7 and a count of
    // 2, the first 10 and the 8 are kept.
    if (periods.insert(period_of(times[index])).second) kept.insert(index);
  }
}

fs::file_time_type newest_write(const fs::path& database_file) {
  std::error_code error;
  fs::file_time_type newest = fs::file_time_type::min();
  // In WAL mode a commit goes to the -wal file first and may leave the main file's time unchanged,
  // so both are looked at. A file that cannot be read is skipped; if neither can, the result is
  // the earliest possible time.
  for (const char* suffix : {"", "-wal"}) {
    fs::path file = database_file;
    file += suffix;
    auto time = fs::last_write_time(file, error);
    if (!error) newest = std::max(newest, time);
  }
  return newest;
}

}  // namespace

std::string iso_time(BackupClock::time_point time) {
  std::tm parts = utc_of(time);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                millis_of(time));
  return text;
}

std::string backup_name(BackupClock::time_point time, BackupKind kind) {
  std::tm parts = utc_of(time);
  char text[80];
  std::snprintf(text, sizeof text, "%s%04d%02d%02dT%02d%02d%02d.%03d%s", kPrefix,
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                parts.tm_sec, millis_of(time), kSuffix);
  std::string name = text;
  // Goes in front of the three characters ".db", giving "...Z.before-restore.db". backup_kind and
  // backup_time rely on that same place.
  if (kind == BackupKind::kBeforeRestore) name.insert(name.size() - 3, kBeforeRestore);
  return name;
}

BackupKind backup_kind(const std::string& name) {
  return name.ends_with(std::string(kBeforeRestore) + ".db") ? BackupKind::kBeforeRestore
                                                             : BackupKind::kRegular;
}

std::optional<BackupClock::time_point> backup_time(const std::string& full_name) {
  const BackupKind kind = backup_kind(full_name);
  std::string name = full_name;
  if (kind == BackupKind::kBeforeRestore) {
    // Cuts the marker out again so that one pattern parses both kinds.
    name.erase(name.size() - 3 - std::string(kBeforeRestore).size(),
               std::string(kBeforeRestore).size());
  }
  int year, month, day, hour, minute, second, millis;
  char tail[8] = {};
  // Each field has a fixed width, so a regular name has one possible length. This turns away
  // longer names, such as a copy still ending in ".partial", before they are parsed.
  if (name.size() != backup_name(BackupClock::time_point{}).size() ||
      std::sscanf(name.c_str(), "acrewise-%4d%2d%2dT%2d%2d%2d.%3d%7s", &year, &month, &day, &hour,
                  &minute, &second, &millis, tail) != 8 ||
      std::string(tail) != kSuffix) {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm reads the fields as UTC, matching gmtime_r in utc_of. mktime would apply the local time
  // zone, and the comparison with the rebuilt name would then fail.
  std::time_t seconds = timegm(&parts);
  if (seconds == -1) return std::nullopt;
  auto time = BackupClock::from_time_t(seconds) + std::chrono::milliseconds(millis);
  // Rejects look-alikes such as month 13 that timegm would quietly normalise.
  if (backup_name(time, kind) != full_name) return std::nullopt;
  return time;
}

std::vector<std::size_t> backups_to_delete(const std::vector<BackupClock::time_point>& times) {
  std::vector<std::size_t> order(times.size());
  for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return times[a] > times[b]; });
  std::set<std::size_t> kept;
  // The three rules add to one set, so a copy is deleted only if none of them wants it. The newest
  // copy is the first in its day, week and month and is kept by each rule.
  keep_newest_per_period(times, order, day_of, kDailyKept, kept);
  keep_newest_per_period(times, order, week_of, kWeeklyKept, kept);
  keep_newest_per_period(times, order, month_of, kMonthlyKept, kept);
  std::vector<std::size_t> deleted;
  for (std::size_t index = 0; index < times.size(); ++index) {
    if (!kept.count(index)) deleted.push_back(index);
  }
  return deleted;
}

BackupStore::BackupStore(fs::path data_dir, std::vector<bridge::Migration> migrations)
    : folder_(std::move(data_dir) / "backups"), migrations_(std::move(migrations)) {}

std::vector<BackupInfo> BackupStore::list() const {
  std::vector<std::pair<BackupClock::time_point, BackupInfo>> found;
  std::error_code error;
  // With an error code a missing folder gives an empty range instead of an exception, so before
  // the first backup the list is simply empty.
  for (const auto& entry : fs::directory_iterator(folder_, error)) {
    std::string name = entry.path().filename().string();
    auto time = backup_time(name);
    if (!time || !entry.is_regular_file(error)) continue;
    found.push_back({*time,
                     {name, iso_time(*time), entry.file_size(error), true,
                      backup_kind(name) == BackupKind::kBeforeRestore}});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<BackupInfo> backups;
  for (auto& [time, info] : found) backups.push_back(std::move(info));
  return backups;
}

BackupInfo BackupStore::create(const std::function<void(const fs::path&)>& copy,
                               BackupClock::time_point now, BackupKind kind) {
  // Held through copying, checking and thinning, so two calls cannot pick the same name and one
  // cannot delete the other's unfinished file.
  std::lock_guard lock(mutex_);
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) {
    throw std::runtime_error("cannot create the backups folder " + folder_.string() + ": " +
                             error.message());
  }
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);

  // Two copies within one millisecond would share a name.
  auto time = std::chrono::floor<std::chrono::milliseconds>(now);
  while (fs::exists(folder_ / backup_name(time, kind))) time += std::chrono::milliseconds(1);
  const std::string name = backup_name(time, kind);
  fs::path partial = folder_ / (name + kPartial);
  fs::remove(partial, error);

  // If the callback throws, nothing is renamed. Whatever it wrote has ".partial" in its name,
  // which list() ignores and the next thin() deletes.
  copy(partial);
  // The check runs before the rename, so a copy that fails it never gets a name that list() would
  // show.
  std::string problem = verify_database_file(partial, migrations_);
  if (!problem.empty()) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      fs::path file = partial;
      file += suffix;
      fs::remove(file, error);
    }
    logging::error("backup " + name + " failed its check and was deleted: " + problem);
    throw std::runtime_error("The backup failed its check and was not kept: " + problem);
  }
  // Done before the rename, since companions are named after the partial file and would no longer
  // match the renamed copy.
  remove_empty_companions(partial);
  fs::rename(partial, folder_ / name);
  make_private(folder_ / name);
  logging::info("backup " + name + " written and verified");
  // Old copies are removed only once the new one is checked and in place, so a failed backup does
  // not cost an older one.
  thin();
  return {name, iso_time(time), fs::file_size(folder_ / name, error), true,
          kind == BackupKind::kBeforeRestore};
}

void BackupStore::thin() {
  std::vector<BackupInfo> regular;
  std::vector<BackupClock::time_point> times;
  std::vector<std::string> doomed;
  std::size_t before_restore = 0;
  for (const BackupInfo& backup : list()) {  // newest first
    if (backup.before_restore) {
      // Copies made before a restore are counted on their own, newest first, and take no place in
      // the daily, weekly and monthly rules.
      if (++before_restore > kBeforeRestoreKept) doomed.push_back(backup.name);
    } else {
      regular.push_back(backup);
      // Filled in step with regular, so an index from backups_to_delete fits both. The dereference
      // holds because list() returns only names that backup_time parsed.
      times.push_back(*backup_time(backup.name));
    }
  }
  for (std::size_t index : backups_to_delete(times)) doomed.push_back(regular[index].name);
  std::error_code error;
  // Companions of a ".partial" copy that older versions left beside their backups; create()
  // holds the lock, so no copy is being written now.
  for (const auto& entry : fs::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    // Searches anywhere in the name, so it also finds files such as "...partial-wal".
    if (name.find(kPartial) != std::string::npos) doomed.push_back(name);
  }
  for (const std::string& name : doomed) {
    fs::remove(folder_ / name, error);
    // A failed deletion is only logged, because the new backup is already complete. The file stays
    // listed and is considered again at the next thinning.
    if (error) logging::warn("could not delete old backup " + name);
  }
}

bool BackupStore::changed_since_last_backup(const fs::path& database_file) const {
  std::vector<BackupInfo> backups = list();
  if (backups.empty()) return true;
  std::error_code error;
  auto written = fs::last_write_time(folder_ / backups.front().name, error);
  // When in doubt the answer is true: a missing or unreadable backup leads to one copy more, not
  // one too few.
  if (error) return true;
  return newest_write(database_file) > written;
}

fs::path BackupStore::file_of(const std::string& name) const {
  // The name must match a listed backup and is not joined to the folder unchecked, so
  // "../other.db" or a partial file's name throws.
  for (const BackupInfo& backup : list()) {
    if (backup.name == name) return folder_ / name;
  }
  throw std::runtime_error("no such backup: " + name);
}

}  // namespace data
