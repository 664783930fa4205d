#include "data/safety/archive.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/clock.h"
#include "core/random.h"
#include "data/safety/sqlite_file.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr int kFormatVersion = 1;
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
constexpr std::size_t kReadChunk = 1 << 16;

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;
struct DigestCloser {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 is not available");
    }
  }
  void add(const void* bytes, std::size_t size) { EVP_DigestUpdate(context_.get(), bytes, size); }
  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_.get(), digest, &size);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
      text += kHex[digest[i] >> 4];
      text += kHex[digest[i] & 15];
    }
    return text;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, DigestCloser> context_;
};

std::string quoted_name(const std::string& name) {
  std::string text = "\"";
  for (char c : name) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

std::string real_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string hex_of(const unsigned char* bytes, int size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

struct TableDump {
  std::string csv;
  ordered_json rows = ordered_json::array();
};

// Both renderings of one table in one pass, rows in rowid order.
TableDump dump_table(sqlite3* db, const std::string& table) {
  std::string sql = "SELECT * FROM " + quoted_name(table) + " ORDER BY rowid";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  TableDump dump;
  const int columns = sqlite3_column_count(raw);
  for (int column = 0; column < columns; ++column) {
    if (column) dump.csv += ',';
    dump.csv += csv_field(sqlite3_column_name(raw, column));
  }
  dump.csv += "\r\n";
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    ordered_json row = ordered_json::object();
    for (int column = 0; column < columns; ++column) {
      if (column) dump.csv += ',';
      const std::string name = sqlite3_column_name(raw, column);
      switch (sqlite3_column_type(raw, column)) {
        case SQLITE_INTEGER:
          row[name] = sqlite3_column_int64(raw, column);
          dump.csv += std::to_string(sqlite3_column_int64(raw, column));
          break;
        case SQLITE_FLOAT:
          row[name] = sqlite3_column_double(raw, column);
          dump.csv += real_text(sqlite3_column_double(raw, column));
          break;
        case SQLITE_TEXT: {
          std::string text(reinterpret_cast<const char*>(sqlite3_column_text(raw, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(raw, column)));
          dump.csv += csv_field(text);
          row[name] = std::move(text);
          break;
        }
        case SQLITE_BLOB: {
          const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(raw, column));
          int size = sqlite3_column_bytes(raw, column);
          row[name] = ordered_json::array();
          for (int i = 0; i < size; ++i) row[name].push_back(bytes[i]);
          dump.csv += hex_of(bytes, size);
          break;
        }
        default:
          row[name] = nullptr;
      }
    }
    dump.csv += "\r\n";
    dump.rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  return dump;
}

std::string file_sha256(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  Sha256 digest;
  char buffer[kReadChunk];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    digest.add(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return digest.hex();
}

void add_buffer(zip_t* archive, const std::string& name, const std::string& bytes) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(source);
    throw std::runtime_error(std::string("cannot add ") + name + ": " + zip_strerror(archive));
  }
}

[[noreturn]] void refuse(const std::string& reason) {
  throw std::runtime_error("The export cannot be imported: " + reason + ".");
}

// Streams one entry through SHA-256, optionally into `out`; returns {hash, size}.
std::pair<std::string, std::uint64_t> read_entry(zip_t* archive, zip_int64_t index,
                                                 std::ofstream* out) {
  ZipFilePtr file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) refuse(std::string("a file in it cannot be read (") + zip_strerror(archive) + ")");
  Sha256 digest;
  std::uint64_t size = 0;
  char buffer[kReadChunk];
  zip_int64_t got;
  while ((got = zip_fread(file.get(), buffer, sizeof buffer)) > 0) {
    digest.add(buffer, static_cast<std::size_t>(got));
    size += static_cast<std::uint64_t>(got);
    if (out) out->write(buffer, got);
  }
  if (got < 0) refuse("a file in it is damaged");
  return {digest.hex(), size};
}

}  // namespace

std::string csv_field(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string text = "\"";
  for (char c : value) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.add(bytes.data(), bytes.size());
  return digest.hex();
}

ordered_json write_archive(sqlite3* source, const fs::path& archive, const fs::path& scratch,
                           const std::string& app_version) {
  const std::string stamp = core::random_hex(8);
  fs::path copy = scratch / ("export-" + stamp + ".db");
  fs::path partial = archive;
  partial += ".partial";
  std::error_code ignored;
  struct Cleanup {
    fs::path copy, partial;
    ~Cleanup() {
      std::error_code ignored;
      // Reading the copy may leave SQLite's companions beside it.
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::remove(fs::path(copy) += suffix, ignored);
      }
      fs::remove(partial, ignored);
    }
  } cleanup{copy, partial};

  copy_database_to(source, copy);
  ordered_json manifest = {{"format", kArchiveFormat},
                           {"formatVersion", kFormatVersion},
                           {"application", "Ploverly Farm Management"},
                           {"applicationVersion", app_version},
                           {"createdAt", core::now_iso()}};
  ordered_json files = ordered_json::object();
  ordered_json counts = ordered_json::object();
  std::vector<std::pair<std::string, std::string>> texts;  // name, bytes; alive until close
  {
    SqliteFile db = SqliteFile::open_read_only(copy);
    manifest["schemaVersions"] = applied_versions(db.get());
    ordered_json document = {{"tables", ordered_json::object()}};
    for (const std::string& table : table_names(db.get())) {
      TableDump dump = dump_table(db.get(), table);
      counts[table] = dump.rows.size();
      texts.emplace_back("csv/" + table + ".csv", std::move(dump.csv));
      document["tables"][table] = std::move(dump.rows);
    }
    texts.emplace_back("data.json", document.dump(2));
  }
  files[kArchiveDatabase] = {{"sha256", file_sha256(copy)}, {"size", fs::file_size(copy)}};
  for (const auto& [name, bytes] : texts) {
    files[name] = {{"sha256", sha256_hex(bytes)}, {"size", bytes.size()}};
  }
  manifest["tables"] = std::move(counts);
  manifest["files"] = std::move(files);
  const std::string manifest_text = manifest.dump(2);

  fs::remove(partial, ignored);
  int error = 0;
  ZipPtr zip(zip_open(partial.c_str(), ZIP_CREATE | ZIP_EXCL, &error));
  if (!zip) throw std::runtime_error("cannot create " + partial.string());
  add_buffer(zip.get(), kArchiveManifest, manifest_text);
  zip_source_t* database = zip_source_file(zip.get(), copy.c_str(), 0, -1);
  if (database == nullptr ||
      zip_file_add(zip.get(), kArchiveDatabase, database, ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(database);
    throw std::runtime_error(std::string("cannot add the database: ") + zip_strerror(zip.get()));
  }
  for (const auto& [name, bytes] : texts) add_buffer(zip.get(), name, bytes);
  if (zip_close(zip.get()) != 0) {
    throw std::runtime_error(std::string("cannot write the export: ") + zip_strerror(zip.get()));
  }
  zip.release();
  make_private(partial);
  fs::rename(partial, archive);
  return manifest;
}

json read_archive(const fs::path& archive, const fs::path& database_out,
                  const std::vector<bridge::Migration>& migrations) {
  std::error_code ignored;
  int error = 0;
  ZipPtr zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!zip) refuse("it is not a readable zip archive");

  zip_int64_t manifest_index = zip_name_locate(zip.get(), kArchiveManifest, 0);
  if (manifest_index < 0) refuse("it has no manifest.json");
  zip_stat_t stat;
  if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(manifest_index), 0, &stat) != 0 ||
      stat.size > kMaxManifestBytes) {
    refuse("its manifest is unreadable");
  }
  std::string manifest_text(stat.size, '\0');
  {
    ZipFilePtr file(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(manifest_index), 0));
    if (!file || zip_fread(file.get(), manifest_text.data(), stat.size) !=
                     static_cast<zip_int64_t>(stat.size)) {
      refuse("its manifest is unreadable");
    }
  }
  json manifest = json::parse(manifest_text, nullptr, false);
  if (!manifest.is_object() || manifest.value("format", json()) != kArchiveFormat ||
      !manifest.contains("files") || !manifest["files"].is_object() ||
      !manifest.contains("tables") || !manifest["tables"].is_object()) {
    refuse("its manifest is not a Ploverly export manifest");
  }
  const json& files = manifest["files"];
  if (!files.contains(kArchiveDatabase)) refuse("it holds no database");

  try {
    for (const auto& [name, expected] : files.items()) {
      if (!expected.is_object() || !expected.value("sha256", json()).is_string() ||
          !expected.value("size", json()).is_number_unsigned()) {
        refuse("its manifest lists " + name + " without a checksum");
      }
      zip_int64_t index = zip_name_locate(zip.get(), name.c_str(), 0);
      if (index < 0) refuse(name + " is missing from it");
      std::ofstream out;
      if (name == kArchiveDatabase) {
        out.open(database_out, std::ios::binary | std::ios::trunc);
        make_private(database_out);
        if (!out) throw std::runtime_error("cannot write " + database_out.string());
      }
      auto [hash, size] = read_entry(zip.get(), index, out.is_open() ? &out : nullptr);
      if (hash != expected["sha256"].get<std::string>() ||
          size != expected["size"].get<std::uint64_t>()) {
        refuse(name + " does not match its checksum in the manifest");
      }
    }

    if (std::string problem = verify_database_file(database_out, migrations); !problem.empty()) {
      refuse("the database inside is not usable (" + problem + ")");
    }
    SqliteFile db = SqliteFile::open_read_only(database_out);
    for (const auto& [table, count] : manifest["tables"].items()) {
      std::string sql = "SELECT COUNT(*) FROM " + quoted_name(table);
      sqlite3_stmt* raw = nullptr;
      long long rows = -1;
      if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) == SQLITE_OK &&
          sqlite3_step(raw) == SQLITE_ROW) {
        rows = sqlite3_column_int64(raw, 0);
      }
      sqlite3_finalize(raw);
      if (!count.is_number_integer() || rows != count.get<long long>()) {
        refuse("the row count of " + table + " differs from the manifest");
      }
    }
  } catch (...) {
    fs::remove(database_out, ignored);
    throw;
  }
  return manifest;
}

}  // namespace data
