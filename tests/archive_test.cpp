// Export archives round-trip every table exactly, and an import that fails any check (hashes,
// manifest, the database inside) changes nothing.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

#include <csignal>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "bridge/connection.h"
#include "data/safety/archive.h"
#include "data/safety/data_safety.h"
#include "data/safety/schema_match.h"
#include "schema/migrations.h"
#include "tests/data_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::error_of;

// Text chosen to break careless quoting: it holds a comma, double quotes, a CRLF inside the value,
// and UTF-8 sequences of two and four bytes. As a CSV field it must come out quoted with the inner
// quotes doubled, so it starts "Ama, ""Kofi""" there, while JSON and the database must hold it
// unchanged.
constexpr char kAwkward[] = "Ama, \"Kofi\"\r\nline two \xC3\xA7\xC3\xA9 \xF0\x9F\x8C\xB1";

// Values a CHECK constraint accepts, for columns without a default that satisfies it.
const std::map<std::string, std::string> kCheckedColumns = {{"permission_type", "OWNER"},
                                                            {"product_type", "supplies"},
                                                            {"movement_type", "in"},
                                                            {"action", "updated"}};

// A test database with the export and import service on top. The base class is constructed before
// `safety`, which is why `service` and `dir` can be passed to it here. The version string is the
// one the manifest must report later.
struct Db : testing_support::DataDb {
  data::DataSafety safety{service, dir.path(), schema::versioned_migrations(), "0.1.0"};

  std::vector<std::string> tables() {
    std::vector<std::string> names;
    // As the export lists them: no virtual tables and none of their shadow tables.
    for (const auto& row : select("SELECT name FROM pragma_table_list WHERE schema = 'main' AND "
                                  "type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
      names.push_back(row["name"]);
    }
    return names;
  }

  // One row in every application table, awkward text wherever text goes.
  void fill_every_table() {
    auto lease = service.getDatabase();
    lease->execute("PRAGMA foreign_keys = OFF");
    for (const std::string& table : tables()) {
      // The search index's tables are filled by triggers from the others.
      if (table == "_ploverly_migrations" || table == "_ploverly_schema_steps" ||
          table.starts_with("search_")) {
        continue;
      }
      std::string columns, params;
      json values = json::array();
      for (const auto& column : lease->select("SELECT * FROM pragma_table_info($1)", {table})) {
        const std::string name = column["name"], type = column["type"];
        json value;
        // The order of these branches matters. A column with a CHECK needs its listed value
        // whatever its type says, a quoted default is preferred next because a CHECK may depend on
        // it, and only then does the declared type decide.
        if (auto checked = kCheckedColumns.find(name); checked != kCheckedColumns.end()) {
          value = checked->second;
        } else if (column["dflt_value"].is_string() &&
                   column["dflt_value"].get<std::string>().starts_with("'")) {
          const std::string text = column["dflt_value"];
          // Strips the SQL quotes from the default: 'en' is four characters long, so substr(1, 2)
          // gives en. Defaults without quotes, such as numbers, never get here and fall through to
          // the type branches.
          value = text.substr(1, text.size() - 2);
        } else if (type.find("INT") != std::string::npos ||
                   type.find("BOOL") != std::string::npos) {
          value = 1;
        } else if (type == "REAL" || type == "NUMERIC" || type.starts_with("DECIMAL")) {
          // 0.1 has no exact binary form, so a trip through a narrower type or too few digits
          // would change the value and show up in the snapshot comparison.
          value = 0.1;
        } else {
          value = name == "id" ? "id-" + table : std::string(kAwkward);
        }
        values.push_back(value);
        // Computed after the push, so the size is already this column's number: the first column
        // adds no separator and binds $1, the second adds ", " and binds $2. Names, placeholders
        // and values therefore stay in step.
        const std::string separator = values.size() > 1 ? ", " : "";
        columns.append(separator).append(name);
        params.append(separator).append("$").append(std::to_string(values.size()));
      }
      // Identifiers cannot be bound as parameters, so the table and column names, which come from
      // the schema itself, are joined into the text. The values are bound, so the quotes in the
      // awkward text need no escaping.
      lease->execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + params + ")", values);
    }
    lease->execute("PRAGMA foreign_keys = ON");
  }

  // Every table's rows as text, to compare before and after.
  std::map<std::string, std::string> snapshot() {
    // Two snapshots are equal only if the same tables exist with the same rows in the same rowid
    // order. Only rows are captured, so an added trigger, view or index would not show in this
    // comparison.
    std::map<std::string, std::string> dump;
    for (const std::string& table : tables()) {
      dump[table] = select("SELECT * FROM " + table + " ORDER BY rowid").dump();
    }
    return dump;
  }

  // Runs a real export and joins the folder and file name it reports, so callers get the archive's
  // path on disk.
  fs::path export_file() {
    ordered_json result = safety.export_archive();
    return fs::path(result["folder"].get<std::string>()) / result["name"].get<std::string>();
  }
};

using Entries = std::map<std::string, std::string>;

Entries read_zip(const fs::path& file) {
  Entries entries;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, nullptr);
  for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat);
    // The buffer takes the uncompressed size from the entry's stat record, so one read fetches the
    // whole entry.
    std::string bytes(stat.size, '\0');
    zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    zip_fread(entry, bytes.data(), stat.size);
    zip_fclose(entry);
    // The name belongs to the open archive, so it has to be copied into the map key before the
    // archive is discarded below.
    entries[stat.name] = std::move(bytes);
  }
  zip_discard(archive);
  return entries;
}

void write_zip(const fs::path& file, const Entries& entries) {
  // ZIP_TRUNCATE lets the loops below reuse one path: entries left from the previous case are
  // dropped instead of being merged with the new ones.
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  for (const auto& [name, bytes] : entries) {
    // The final 0 leaves ownership of the bytes with the caller. libzip does not copy them and
    // reads them only in `zip_close`, so `entries` must stay alive and unchanged until then.
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0),
                 ZIP_FL_ENC_UTF_8);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// Lists `name` in the manifest with the hash and size of its current bytes.
void rehash(Entries& entries, const std::string& name) {
  // Call this after the bytes have changed. Without it the checksum test would refuse the file
  // first, and the later check a case is aimed at would never be reached.
  json manifest = json::parse(entries["manifest.json"]);
  manifest["files"][name] = {{"sha256", data::sha256_hex(entries[name])},
                             {"size", entries[name].size()}};
  entries["manifest.json"] = manifest.dump();
}

TEST(Archive, ExportImportRoundTripsEveryTable) {
  Db db;
  db.fill_every_table();
  // Recognisable values, so that the raw bytes of each entry can be searched for them further
  // down.
  db.execute(
      "UPDATE users SET token = 'session-secret-1', password_hash = 'hash-kept-1', "
      "recovery_code_hash = 'code-hash-kept-1'");
  db.execute("UPDATE farms SET description = '=HYPERLINK(\"x\")'");
  fs::path file = db.export_file();
  // Sessions stay behind; everything else comes back as it was.
  db.execute("UPDATE users SET token = NULL");
  // Taken after the export and after the token is cleared, so it describes exactly what the import
  // should bring back.
  const auto before = db.snapshot();
  struct stat info {};
  stat(file.c_str(), &info);
  // The mask drops the file type bits. Only the owner may read or write the archive, which matters
  // because the database copy inside still holds password hashes.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  Entries entries = read_zip(file);
  json manifest = json::parse(entries["manifest.json"]);
  EXPECT_EQ(manifest["format"], "ploverly-export");
  EXPECT_EQ(manifest["applicationVersion"], "0.1.0");
  EXPECT_EQ(manifest["schemaVersions"].size(), schema::versioned_migrations().size());
  for (const auto& [table, rows] : before) {
    SCOPED_TRACE(table);
    // Each snapshot value is a JSON array of rows, so its size is the table's row count. Tables
    // the fill skipped are checked too, and each needs a CSV file even when it has no rows.
    EXPECT_EQ(manifest["tables"][table], json::parse(rows).size());
    EXPECT_TRUE(entries.count("csv/" + table + ".csv"));
  }
  // The manifest cannot contain its own hash, so it is the one entry missing from the list. This
  // count and the hash comparison below together show that no other entry is left out.
  EXPECT_EQ(manifest["files"].size(), entries.size() - 1);
  for (const auto& [name, expected] : manifest["files"].items()) {
    EXPECT_EQ(expected["sha256"], data::sha256_hex(entries[name])) << name;
  }
  const std::string users_csv = entries["csv/users.csv"];
  EXPECT_TRUE(users_csv.starts_with("id,email,")) << users_csv;
  EXPECT_NE(users_csv.find("\"Ama, \"\"Kofi\"\"\r\nline two"), std::string::npos) << users_csv;
  const json document = json::parse(entries["data.json"]);
  EXPECT_EQ(document["tables"]["farms"][0]["name"], kAwkward);
  EXPECT_EQ(document["tables"]["farms"][0]["description"], "=HYPERLINK(\"x\")");
  // The CSV cell gains a leading apostrophe so that a spreadsheet shows it as text, and is then
  // quoted because it contains quotes. The JSON above keeps the value as stored.
  EXPECT_NE(entries["csv/farms.csv"].find("\"'=HYPERLINK(\"\"x\"\")\""), std::string::npos);

  // No session token anywhere in it; password hashes only in the database copy.
  EXPECT_FALSE(document["tables"]["users"][0].contains("token"));
  EXPECT_FALSE(document["tables"]["users"][0].contains("password_hash"));
  EXPECT_FALSE(document["tables"]["users"][0].contains("recovery_code_hash"));
  EXPECT_EQ(users_csv.find("token"), std::string::npos);
  EXPECT_EQ(users_csv.find("password_hash"), std::string::npos);
  EXPECT_EQ(users_csv.find("recovery_code_hash"), std::string::npos);
  // Searching raw bytes goes further than a query on the copy: it would also find a token left
  // behind in unused parts of the database file.
  for (const auto& [name, bytes] : entries) {
    EXPECT_EQ(bytes.find("session-secret-1"), std::string::npos) << name;
    if (name != "acrewise.db") {
      EXPECT_EQ(bytes.find("hash-kept-1"), std::string::npos) << name;
      EXPECT_EQ(bytes.find("code-hash-kept-1"), std::string::npos) << name;
    }
  }
  {
    fs::path copy = db.dir.path() / "copy.db";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the connection opens it.
    std::ofstream(copy, std::ios::binary) << entries["acrewise.db"];
    auto connection = bridge::Connection::open(copy);
    EXPECT_EQ(connection->select("SELECT token, password_hash FROM users"),
              ordered_json::parse(R"([{"token": null, "password_hash": "hash-kept-1"}])"));
  }

  // Everything changed after the export comes back to the exported state.
  db.execute("DELETE FROM users");
  db.add_user("someone-else");
  // Guards the comparison after the import: if the state had not really changed, an import that
  // did nothing would pass as well.
  ASSERT_NE(db.snapshot(), before);
  EXPECT_EQ(db.safety.import_file(file)["kind"], "export");
  EXPECT_EQ(db.snapshot(), before);
  // The state just replaced was kept as a backup first.
  ASSERT_EQ(db.safety.backups().list().size(), 1u);
  EXPECT_TRUE(db.safety.backups().list()[0].before_restore);
}

TEST(Archive, ImportRefusesWhatFailsAnyCheckAndChangesNothing) {
  Db db;
  db.add_user("alice");
  fs::path good = db.export_file();
  const Entries entries = read_zip(good);
  // Bob is added after the export, so the live data differs from the archive. An import that
  // wrongly went through would remove him and change the snapshot.
  db.add_user("bob");
  const auto before = db.snapshot();

  struct Case {
    const char* what;
    std::function<void(Entries&)> change;  // null: the bytes below instead of a zip
    std::string bytes;
    const char* reason;
  };
  // Each case breaks one thing and expects the message of the check that should notice it. The
  // added space leaves data.json valid JSON, so only its hash can give it away. The last three
  // cases are raw bytes whose opening characters decide how the file is treated; the explicit
  // length 16 keeps the NUL that ends the SQLite header.
  const Case cases[] = {
      {"edited JSON", [](Entries& e) { e["data.json"] += " "; }, "",
       "data.json does not match its checksum"},
      {"edited database, old hash", [](Entries& e) { e["acrewise.db"][5000] ^= 1; }, "",
       "acrewise.db does not match"},
      {"damaged database, matching hash",
       [](Entries& e) {
         // Overwrites bytes 4096 to 8191 and leaves the file header intact, so the file still
         // looks like a database. With the hash made to match, only a check of the database itself
         // can refuse it.
         std::fill_n(e["acrewise.db"].begin() + 4096, 4096, '\x5a');
         rehash(e, "acrewise.db");
       },
       "", "the database inside is not usable"},
      {"no manifest", [](Entries& e) { e.erase("manifest.json"); }, "", "it has no manifest.json"},
      {"missing file", [](Entries& e) { e.erase("csv/users.csv"); }, "",
       "csv/users.csv is missing"},
      {"manifest of something else",
       [](Entries& e) { e["manifest.json"] = R"({"format": "other"})"; }, "",
       "not a Ploverly export manifest"},
      {"row counts differ",
       [](Entries& e) {
         json m = json::parse(e["manifest.json"]);
         // No rehash is needed, because the manifest does not list itself. The files stay intact
         // and only the stated count disagrees with the database.
         m["tables"]["users"] = 7;
         e["manifest.json"] = m.dump();
       },
       "", "the row count of users differs"},
      {"not a zip", nullptr, "PK\x03\x04 this is not really a zip", "not a readable zip archive"},
      {"neither zip nor database", nullptr, "hello", "neither a Ploverly export"},
      {"damaged backup file", nullptr, std::string("SQLite format 3\0", 16) + std::string(900, 'x'),
       "The file cannot be restored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name ends in .zip for all cases, including those that are not zips, so the differing
    // messages have to come from the contents and not the extension.
    fs::path file = db.dir.path() / "candidate.zip";
    if (c.change) {
      Entries changed = entries;
      c.change(changed);
      write_zip(file, changed);
    } else {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    }
    std::string error = error_of([&] { db.safety.import_file(file); });
    // If the import succeeds, `error` is empty and the search finds nothing, so a file that is
    // wrongly accepted fails here too.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(db.snapshot(), before);
  }
  // The backup of the current state belongs to an import that goes ahead. A refusal has to come
  // before that step, and the staging folder must be left empty as well.
  EXPECT_TRUE(db.safety.backups().list().empty());
  for (const auto& left : fs::directory_iterator(db.dir.path() / "staging"))
    ADD_FAILURE() << left.path();
}

// The database inside an archive, changed by `sql`, with the manifest's hash made to match.
void change_database(Entries& entries, const fs::path& scratch, const std::string& sql) {
  fs::path file = scratch / "inside.db";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << entries["acrewise.db"];
  {
    auto connection = bridge::Connection::open(file);
    connection->exec_script(sql);
    connection->exec_script("PRAGMA journal_mode = DELETE");
  }
  entries["acrewise.db"] = testing_support::read_file(file);
  fs::remove(file);
  rehash(entries, "acrewise.db");
}

TEST(Archive, ImportRefusesWhatTheApplicationDoesNotDefine) {
  Db db;
  db.add_user("alice");
  fs::path good = db.export_file();
  const Entries entries = read_zip(good);
  const auto before = db.snapshot();
  const std::pair<const char*, const char*> cases[] = {
      {"CREATE TRIGGER wipe AFTER INSERT ON expenses BEGIN DELETE FROM workers; END",
       "trigger \"wipe\""},
      {"CREATE VIEW peek AS SELECT email FROM users", "view \"peek\""},
      {"CREATE TABLE notes (body TEXT)", "table \"notes\""},
      {"CREATE INDEX spare ON users (full_name)", "index \"spare\""},
  };
  for (const auto& [sql, named] : cases) {
    SCOPED_TRACE(sql);
    Entries changed = entries;
    change_database(changed, db.dir.path(), sql);
    fs::path archive = db.dir.path() / "hostile.zip";
    write_zip(archive, changed);
    // The same database as a backup file.
    fs::path backup = db.dir.path() / "hostile.db";
    std::ofstream(backup, std::ios::binary | std::ios::trunc) << changed["acrewise.db"];
    for (const fs::path& file : {archive, backup}) {
      std::string error = error_of([&] { db.safety.import_file(file); });
      EXPECT_NE(error.find("does not make"), std::string::npos) << error;
      EXPECT_NE(error.find(named), std::string::npos) << error;
      EXPECT_EQ(db.snapshot(), before);
    }
  }
  EXPECT_TRUE(db.safety.backups().list().empty());

  // The application's own triggers given another body: refused, or put right by the
  // upgrade; never kept.
  const auto own = db.select("SELECT name, sql FROM sqlite_schema WHERE type = 'trigger'");
  ASSERT_FALSE(own.empty());
  for (const auto* trigger : {&own.front(), &own.back()}) {
    const std::string name = (*trigger)["name"];
    SCOPED_TRACE(name);
    Entries changed = entries;
    change_database(changed, db.dir.path(),
                    "DROP TRIGGER " + name + "; CREATE TRIGGER " + name +
                        " AFTER INSERT ON expenses BEGIN DELETE FROM workers; END");
    write_zip(db.dir.path() / "hostile.zip", changed);
    std::string error = error_of([&] { db.safety.import_file(db.dir.path() / "hostile.zip"); });
    if (!error.empty()) {
      EXPECT_NE(error.find("trigger \"" + name + "\""), std::string::npos) << error;
    }
    EXPECT_EQ(db.select("SELECT name, sql FROM sqlite_schema WHERE type = 'trigger'"), own);
  }
}

// A table whose definition differs is refused by name like an unknown object: the file must
// define what a new file does, CHECK, NOT NULL, foreign keys, columns and defaults included.
TEST(Archive, ImportRefusesTablesDefinedDifferently) {
  Db db;
  db.add_user("alice");
  const Entries entries = read_zip(db.export_file());
  const auto before = db.snapshot();
  // Each edits the stored definition of one table, as a hand-made file would.
  auto edit = [](const char* table, const std::string& from, const std::string& to) {
    auto literal = [](const std::string& text) {
      std::string quoted = "'";
      for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      return quoted + "'";
    };
    return "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, " +
           literal(from) + ", " + literal(to) + ") WHERE type = 'table' AND name = '" + table +
           "'; PRAGMA writable_schema = OFF;";
  };

  const std::pair<std::string, const char*> cases[] = {
      {edit("farm_permissions",
            "CHECK (permission_type IN ('OWNER', 'MANAGER', 'WORKER', "
            "'VIEWER'))",
            ""),
       "table \"farm_permissions\""},
      {edit("users", "full_name TEXT NOT NULL", "full_name TEXT"), "table \"users\""},
      {edit("farm_permissions", "FOREIGN KEY (user_id) REFERENCES users (id)",
            "CHECK (user_id IS NOT NULL)"),
       "table \"farm_permissions\""},
      {"ALTER TABLE workers ADD COLUMN spare TEXT", "table \"workers\""},
      {edit("users", "DEFAULT 'en'", "DEFAULT 'fr'"), "table \"users\""},
      {edit("tasks", "title TEXT NOT NULL", "title TEXT NOT NULL CHECK (length(title) > 99)"),
       "table \"tasks\""},
  };
  for (const auto& [sql, named] : cases) {
    SCOPED_TRACE(sql);
    Entries changed = entries;
    change_database(changed, db.dir.path(), sql);
    fs::path archive = db.dir.path() / "hostile.zip";
    write_zip(archive, changed);
    fs::path backup = db.dir.path() / "hostile.db";
    std::ofstream(backup, std::ios::binary | std::ios::trunc) << changed["acrewise.db"];
    for (const fs::path& file : {archive, backup}) {
      std::string error = error_of([&] { db.safety.import_file(file); });
      EXPECT_NE(error.find("defines differently"), std::string::npos) << error;
      EXPECT_NE(error.find(named), std::string::npos) << error;
      EXPECT_NE(error.find("nothing was changed"), std::string::npos) << error;
      EXPECT_EQ(db.snapshot(), before);
    }
  }
  // The unchanged file still comes in.
  Entries same = entries;
  write_zip(db.dir.path() / "same.zip", same);
  EXPECT_EQ(error_of([&] { db.safety.import_file(db.dir.path() / "same.zip"); }), "");
}

TEST(SchemaMatch, NormalisedSqlIgnoresSpellingNotMeaning) {
  EXPECT_EQ(
      data::normalised_sql("CREATE TABLE \"T\" (a  TEXT ,\n b INT CHECK ( b IN ('X', 'y') ))"),
      data::normalised_sql("create table t(a text, b int check(b in ('X','y')))"));
  EXPECT_NE(data::normalised_sql("CHECK (b IN ('X'))"), data::normalised_sql("CHECK (b IN ('x'))"));
  EXPECT_EQ(data::normalised_sql("DEFAULT 'it''s'"), "default 'it''s'");
}

TEST(Archive, OversizedEntriesAreRefusedWhileInflating) {
  Db db;
  db.add_user("alice");
  const Entries entries = read_zip(db.export_file());
  constexpr std::uint64_t kMiB = 1 << 20;
  struct Case {
    const char* what;
    std::string entry;
    std::uint64_t size;
    data::ArchiveLimits limits;
  };
  const Case cases[] = {
      // 12 MiB of zeros pack into a few KiB: far past 100 times that.
      {"compression ratio", "acrewise.db", 12 * kMiB, {1ULL << 40, 1ULL << 40, 100, 2 * kMiB}},
      {"one entry", "data.json", 12 * kMiB, {3 * kMiB, 1ULL << 40, 1ULL << 40, 0}},
      {"all entries", "data.json", 12 * kMiB, {1ULL << 40, 3 * kMiB, 1ULL << 40, 0}},
  };
  fs::path out = db.dir.path() / "staged.db";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entries bomb = entries;
    bomb[c.entry] = std::string(c.size, '\0');
    rehash(bomb, c.entry);
    fs::path file = db.dir.path() / "bomb.zip";
    write_zip(file, bomb);
    // Writing past the limit would fail the write itself (no "unpacks to more" then).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit capped = old;
    capped.rlim_cur = 4 * kMiB;
    setrlimit(RLIMIT_FSIZE, &capped);
    std::string error =
        error_of([&] { data::read_archive(file, out, schema::versioned_migrations(), c.limits); });
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(error.find(c.entry + " unpacks to more than an export can hold"), std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(out));
  }
  // With the usual limits: 40 MiB out of a small upload is refused, and nothing stays staged.
  Entries bomb = entries;
  bomb["acrewise.db"] = std::string(40 * kMiB, '\0');
  rehash(bomb, "acrewise.db");
  write_zip(db.dir.path() / "bomb.zip", bomb);
  EXPECT_LT(fs::file_size(db.dir.path() / "bomb.zip"), kMiB);
  EXPECT_NE(error_of([&] {
              db.safety.import_file(db.dir.path() / "bomb.zip");
            }).find("unpacks to more than"),
            std::string::npos);
  for (const auto& left : fs::directory_iterator(db.dir.path() / "staging"))
    ADD_FAILURE() << left.path();
}

TEST(Archive, FormulaLikeTextStaysText) {
  const std::pair<std::string, std::string> cases[] = {
      {"=1+2", "'=1+2"},         {"+44 20", "'+44 20"}, {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"}, {"\tx", "'\tx"},       {"\rx", "\"'\rx\""},
      {"=a,b", "\"'=a,b\""},     {"a=b", "a=b"},        {"", ""},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(data::csv_text_cell(value), expected);
}

TEST(Archive, CsvFieldsFollowRfc4180) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"\xC3\xA7", "\xC3\xA7"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(data::csv_field(value), expected);
}

}  // namespace
