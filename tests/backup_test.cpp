// Backups on a real database: written, verified and private; a copy that fails its check is
// deleted and never listed; the folder is thinned to 7 daily, 4 weekly and 12 monthly copies.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/safety/backup_store.h"
#include "data/safety/data_safety.h"
#include "data/safety/sqlite_file.h"
#include "schema/migrations.h"
#include "tests/data_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::error_of;

using Clock = data::BackupClock;

// Adds the hour to midnight of the given day. sys_days counts in UTC, so the time zone of the
// machine does not shift the result; utc(2026, 3, 1, 9) is 09:00 UTC on 1 March.
Clock::time_point utc(int year, unsigned month, unsigned day, int hour = 12) {
  return std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(month) /
                               std::chrono::day(day)) +
         std::chrono::hours(hour);
}

// Keeps the nine permission bits and drops the file type. The struct starts zeroed, so a path that
// cannot be read gives 0, which matches neither 0700 nor 0600 and fails the comparison.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// The base class is built before the members, so `service` and `dir` exist when `safety` takes
// them. On destruction `safety` goes first, while both are still there.
struct Db : testing_support::DataDb {
  data::DataSafety safety{service, dir.path(), schema::versioned_migrations(), "0.1.0"};
};

TEST(Backups, WrittenVerifiedPrivateAndOnlyWhenChanged) {
  Db db;
  db.add_user("alice", "Alice");
  // With no backup taken yet, a database that holds data counts as changed.
  EXPECT_TRUE(db.safety.backups().changed_since_last_backup(db.dir.path() / "acrewise.db"));

  data::BackupInfo made = db.safety.backup_now();
  auto listed = db.safety.backups().list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, made.name);
  EXPECT_TRUE(listed[0].verified);
  EXPECT_GT(listed[0].size, 0u);
  EXPECT_EQ(mode_of(db.safety.backups().folder()), 0700u);
  EXPECT_EQ(mode_of(db.safety.backups().folder() / made.name), 0600u);

  // The copy holds the committed rows and passes the same check a restore applies.
  fs::path copy = db.safety.backups().file_of(made.name);
  EXPECT_EQ(data::verify_database_file(copy, schema::versioned_migrations()), "");
  {
    auto file = data::SqliteFile::open_read_only(copy);
    EXPECT_EQ(data::integrity_check(file.get(), false), "ok");
  }

  // Unchanged since: the automatic step writes nothing; a write makes it back up again.
  db.safety.backup_if_changed();
  EXPECT_EQ(db.safety.backups().list().size(), 1u);
  // The pause puts the next write at least 20 ms after the backup, so the two cannot share a
  // millisecond time stamp.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  db.add_user("bob");
  EXPECT_TRUE(db.safety.backups().changed_since_last_backup(db.dir.path() / "acrewise.db"));
}

// The database file appears with the first use of the service, here add_user. Until then the
// worker must neither create it nor write a backup. The 24-hour interval means that a second
// periodic round cannot add to the one copy expected at the end.
TEST(Backups, WorkerWaitsForTheFirstOpenThenBacksUp) {
  Db db;
  db.safety.start_worker(std::chrono::hours(24), std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(db.dir.path() / "acrewise.db"));
  EXPECT_TRUE(db.safety.backups().list().empty());

  db.add_user("alice");
  // Polls for up to 200 * 50 ms, which is 10 seconds, and stops as soon as a copy is listed. If
  // none comes, the loop just ends and the size check below reports it.
  for (int attempt = 0; attempt < 200 && db.safety.backups().list().empty(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(db.safety.backups().list().size(), 1u);
}

// The error_code overload turns a folder that does not exist into an empty list instead of an
// exception, so a staging folder that was not created passes like an empty one. Directory order is
// unspecified, hence the sort.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Backups, NoScratchFilesOrCompanionsAreLeftBehind) {
  Db db;
  db.add_user("alice");
  const fs::path backups = db.safety.backups().folder();
  const fs::path staging = db.dir.path() / "staging";
  // Looks at the raw folder and not at list(), which could hide strays. A file whose name
  // backup_time cannot read is reported by name. It runs after each step, since each one may leave
  // its own files.
  auto only_backups = [&] {
    for (const std::string& name : names_in(backups)) {
      EXPECT_TRUE(data::backup_time(name).has_value()) << name;
    }
    EXPECT_EQ(names_in(staging), std::vector<std::string>{});
  };
  const std::string made = db.safety.backup_now().name;
  only_backups();
  db.safety.restore_backup(made);
  only_backups();

  // A backup file in WAL mode, imported: its reads leave nothing beside it either.
  fs::path upload = db.dir.path() / "upload.db";
  fs::copy_file(backups / made, upload);
  {
    // SQLite records WAL mode in the database file itself, so it outlasts this connection, and
    // later readers would normally create -wal and -shm files beside the upload. The block closes
    // the connection before the import starts.
    auto file = data::SqliteFile::open_read_write(upload, false);
    sqlite3_exec(file.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(db.safety.import_file(upload)["kind"], "backup");
  only_backups();
  // `+=` appends to a temporary copy without a separator, giving upload.db-wal; `upload` keeps its
  // value.
  EXPECT_FALSE(fs::exists(fs::path(upload) += "-wal"));
  EXPECT_FALSE(fs::exists(fs::path(upload) += "-shm"));

  // What older versions and killed runs left: thinning and the next start remove it.
  for (const std::string& name :
       {made + ".partial", made + ".partial-wal", made + ".partial-shm"}) {
    std::ofstream(backups / name) << "";
  }
  db.safety.backup_now();
  only_backups();
  // This round also puts companions beside a finished copy's name, not only beside a partial one.
  for (const std::string& name : {made + ".partial", made + "-wal", made + "-shm"}) {
    std::ofstream(backups / name) << "";
  }
  // Staging gets a file and a folder, so the start has to clear both kinds of entry.
  std::ofstream(staging / "import-1234.db") << std::string(4096, 'x');
  fs::create_directories(staging / "half");
  db.safety.check_at_start();
  only_backups();
  EXPECT_EQ(db.safety.startup().report()["mode"], "ready");
}

// create() hands the callback a path to write to and then checks what it finds there. The first
// callback writes bytes that are no database. The second writes a sound SQLite file with a foreign
// schema, which an integrity check alone would let through.
TEST(Backups, CorruptedCopyIsDeletedAndNeverListed) {
  Db db;
  testing_support::LogCapture log;
  auto write_garbage = [](const fs::path& to) {
    std::ofstream(to, std::ios::binary) << std::string(8192, 'x');
  };
  auto write_foreign = [](const fs::path& to) {
    auto file = data::SqliteFile::open_read_write(to, true);
    sqlite3_exec(file.get(), "CREATE TABLE notes (body TEXT)", nullptr, nullptr, nullptr);
  };
  // Each lambda has its own type. Spelling out std::function for the first element fixes the type
  // of the list, and the second converts to it.
  for (const auto& copy : {std::function<void(const fs::path&)>(write_garbage), {write_foreign}}) {
    std::string error = error_of([&] { db.safety.backups().create(copy); });
    EXPECT_NE(error.find("The backup failed its check and was not kept"), std::string::npos)
        << error;
  }
  EXPECT_TRUE(db.safety.backups().list().empty());
  // Counts every entry in the folder, so a leftover that list() filters out would fail here too.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(db.safety.backups().folder()), fs::directory_iterator()),
      0);
  EXPECT_EQ(log.count_prefix("backup acrewise-"), 2u);
}

TEST(Backups, ThinnedToDailyWeeklyMonthly) {
  // A copy at noon every day of 2026 up to 15 December.
  std::vector<Clock::time_point> times;
  for (auto day = utc(2026, 1, 1); day <= utc(2026, 12, 15); day += std::chrono::days(1)) {
    times.push_back(day);
  }
  // The answer holds indexes into `times`, not dates, so the loop below collects the copies whose
  // index is absent from it.
  auto deleted = data::backups_to_delete(times);
  std::set<std::string> kept;
  for (std::size_t index = 0; index < times.size(); ++index) {
    if (std::find(deleted.begin(), deleted.end(), index) == deleted.end()) {
      kept.insert(data::iso_time(times[index]).substr(0, 10));
    }
  }
  // 15 December 2026 is a Tuesday. Daily picks are 9 to 15 December. Weekly picks are the newest
  // of each week ending on Sunday: 15, 13 and 6 December and 29 November. Monthly picks are the
  // last copy of each month from January to December. Without the overlaps that leaves 20 of 349
  // copies.
  const std::set<std::string> expected = {"2026-01-31", "2026-02-28", "2026-03-31", "2026-04-30",
                                          "2026-05-31", "2026-06-30", "2026-07-31", "2026-08-31",
                                          "2026-09-30", "2026-10-31", "2026-11-29", "2026-11-30",
                                          "2026-12-06", "2026-12-09", "2026-12-10", "2026-12-11",
                                          "2026-12-12", "2026-12-13", "2026-12-14", "2026-12-15"};
  EXPECT_EQ(kept, expected);

  // Several copies of one day: only the newest stays.
  auto same_day =
      data::backups_to_delete({utc(2026, 3, 1, 9), utc(2026, 3, 1, 17), utc(2026, 3, 1, 8)});
  // The 17:00 copy sits at index 1, between the two older ones, so the newest is found by its time
  // and not by its position.
  EXPECT_EQ(same_day, (std::vector<std::size_t>{0, 2}));
}

TEST(Backups, FolderKeepsOnlyRotatedCopies) {
  Db db;
  db.add_user("alice");
  auto copy = [&](const fs::path& to) {
    auto current = data::SqliteFile::open_read_only(db.dir.path() / "acrewise.db");
    data::copy_database_to(current.get(), to);
  };
  // The copy taken before a restore outlives later copies of its day.
  db.safety.backups().create(copy, utc(2026, 6, 3, 9), data::BackupKind::kBeforeRestore);
  // Copies arrive oldest first, as on real days, and no separate thinning call is made. On 3 June
  // the noon copy is newer than the 09:00 one, so by the daily rule alone the earlier one would
  // go.
  for (int day = 1; day <= 10; ++day) {
    db.safety.backups().create(copy, utc(2026, 6, static_cast<unsigned>(day)));
  }
  const auto listed = db.safety.backups().list();
  // The list runs from newest to oldest, so the copy of 3 June comes last, after the ordinary one
  // of 4 June.
  ASSERT_EQ(listed.back().name, "acrewise-20260603T090000.000Z.before-restore.db");
  EXPECT_TRUE(listed.back().before_restore);
  // The 7 newest days; the weekly (7 and 10 June) and monthly (10 June) picks are among them.
  std::vector<std::string> names;
  for (const auto& backup : listed) {
    if (!backup.before_restore) names.push_back(backup.created_at.substr(0, 10));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"2026-06-10", "2026-06-09", "2026-06-08", "2026-06-07",
                                             "2026-06-06", "2026-06-05", "2026-06-04"}));
}

TEST(Backups, NamesFromThePageAreCheckedAgainstTheListing) {
  Db db;
  db.add_user("alice");
  // A real backup exists, so the refusals below do not come from an empty folder.
  db.safety.backup_now();
  for (const char* name :
       {"../acrewise.db", "acrewise.db", "acrewise-20261315T000000.000Z.db", "/etc/passwd", ""}) {
    // Relative and absolute paths get the same answer as an unknown name. The third name has the
    // right shape but month 13, so the calendar values count as well as the pattern.
    EXPECT_EQ(error_of([&] { db.safety.backups().file_of(name); }),
              std::string("no such backup: ") + name);
    EXPECT_FALSE(data::backup_time(name).has_value()) << name;
  }
  // 04:00 plus 56 ms is written as 040000.056: the milliseconds are padded to three digits and
  // survive the way back. The before-restore ending does not change the time read from a name.
  auto time = utc(2026, 2, 3, 4) + std::chrono::milliseconds(56);
  EXPECT_EQ(data::backup_name(time), "acrewise-20260203T040000.056Z.db");
  EXPECT_EQ(data::backup_time(data::backup_name(time)), time);
  EXPECT_EQ(data::backup_time(data::backup_name(time, data::BackupKind::kBeforeRestore)), time);
}

}  // namespace
