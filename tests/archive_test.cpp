// Export archives round-trip every table exactly, and an import that fails any check (hashes,
// manifest, the database inside) changes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "data/safety/archive.h"
#include "data/safety/data_safety.h"
#include "schema/migrations.h"
#include "tests/data_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::error_of;

constexpr char kAwkward[] = "Ama, \"Kofi\"\r\nline two \xC3\xA7\xC3\xA9 \xF0\x9F\x8C\xB1";

// Values a CHECK constraint accepts, for columns without a default that satisfies it.
const std::map<std::string, std::string> kCheckedColumns = {
    {"permission_type", "OWNER"}, {"product_type", "supplies"}, {"movement_type", "in"}};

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
      if (table == "_ploverly_migrations" || table.starts_with("search_")) continue;
      std::string columns, params;
      json values = json::array();
      for (const auto& column : lease->select("SELECT * FROM pragma_table_info($1)", {table})) {
        const std::string name = column["name"], type = column["type"];
        json value;
        if (auto checked = kCheckedColumns.find(name); checked != kCheckedColumns.end()) {
          value = checked->second;
        } else if (column["dflt_value"].is_string() &&
                   column["dflt_value"].get<std::string>().starts_with("'")) {
          const std::string text = column["dflt_value"];
          value = text.substr(1, text.size() - 2);
        } else if (type.find("INT") != std::string::npos ||
                   type.find("BOOL") != std::string::npos) {
          value = 1;
        } else if (type == "REAL" || type == "NUMERIC" || type.starts_with("DECIMAL")) {
          value = 0.1;
        } else {
          value = name == "id" ? "id-" + table : std::string(kAwkward);
        }
        values.push_back(value);
        const std::string separator = values.size() > 1 ? ", " : "";
        columns.append(separator).append(name);
        params.append(separator).append("$").append(std::to_string(values.size()));
      }
      lease->execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + params + ")", values);
    }
    lease->execute("PRAGMA foreign_keys = ON");
  }

  // Every table's rows as text, to compare before and after.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> dump;
    for (const std::string& table : tables()) {
      dump[table] = select("SELECT * FROM " + table + " ORDER BY rowid").dump();
    }
    return dump;
  }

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
    std::string bytes(stat.size, '\0');
    zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    zip_fread(entry, bytes.data(), stat.size);
    zip_fclose(entry);
    entries[stat.name] = std::move(bytes);
  }
  zip_discard(archive);
  return entries;
}

void write_zip(const fs::path& file, const Entries& entries) {
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  for (const auto& [name, bytes] : entries) {
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0),
                 ZIP_FL_ENC_UTF_8);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// Lists `name` in the manifest with the hash and size of its current bytes.
void rehash(Entries& entries, const std::string& name) {
  json manifest = json::parse(entries["manifest.json"]);
  manifest["files"][name] = {{"sha256", data::sha256_hex(entries[name])},
                             {"size", entries[name].size()}};
  entries["manifest.json"] = manifest.dump();
}

TEST(Archive, ExportImportRoundTripsEveryTable) {
  Db db;
  db.fill_every_table();
  const auto before = db.snapshot();
  fs::path file = db.export_file();
  struct stat info {};
  stat(file.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  Entries entries = read_zip(file);
  json manifest = json::parse(entries["manifest.json"]);
  EXPECT_EQ(manifest["format"], "ploverly-export");
  EXPECT_EQ(manifest["applicationVersion"], "0.1.0");
  EXPECT_EQ(manifest["schemaVersions"].size(), schema::versioned_migrations().size());
  for (const auto& [table, rows] : before) {
    SCOPED_TRACE(table);
    EXPECT_EQ(manifest["tables"][table], json::parse(rows).size());
    EXPECT_TRUE(entries.count("csv/" + table + ".csv"));
  }
  EXPECT_EQ(manifest["files"].size(), entries.size() - 1);
  for (const auto& [name, expected] : manifest["files"].items()) {
    EXPECT_EQ(expected["sha256"], data::sha256_hex(entries[name])) << name;
  }
  const std::string users_csv = entries["csv/users.csv"];
  EXPECT_TRUE(users_csv.starts_with("id,email,")) << users_csv;
  EXPECT_NE(users_csv.find("\"Ama, \"\"Kofi\"\"\r\nline two"), std::string::npos) << users_csv;
  EXPECT_EQ(json::parse(entries["data.json"])["tables"]["farms"][0]["name"], kAwkward);

  // Everything changed after the export comes back to the exported state.
  db.execute("DELETE FROM users");
  db.add_user("someone-else");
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
  db.add_user("bob");
  const auto before = db.snapshot();

  struct Case {
    const char* what;
    std::function<void(Entries&)> change;  // null: the bytes below instead of a zip
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"edited JSON", [](Entries& e) { e["data.json"] += " "; }, "",
       "data.json does not match its checksum"},
      {"edited database, old hash", [](Entries& e) { e["acrewise.db"][5000] ^= 1; }, "",
       "acrewise.db does not match"},
      {"damaged database, matching hash",
       [](Entries& e) {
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
    fs::path file = db.dir.path() / "candidate.zip";
    if (c.change) {
      Entries changed = entries;
      c.change(changed);
      write_zip(file, changed);
    } else {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    }
    std::string error = error_of([&] { db.safety.import_file(file); });
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(db.snapshot(), before);
  }
  EXPECT_TRUE(db.safety.backups().list().empty());
  for (const auto& left : fs::directory_iterator(db.dir.path() / "staging"))
    ADD_FAILURE() << left.path();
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
