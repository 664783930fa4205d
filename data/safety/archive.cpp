/*
 * Packs a SQLite database into one zip file and unpacks it again with checks. Writing works on a
 * scratch copy: its tokens are cleared, its tables are dumped to CSV and JSON, sizes and hashes
 * are gathered in the manifest, and then the zip is built. The order matters, because the copy
 * must be cleared before it is dumped and hashed, and the scratch files must exist until
 * zip_close, which is when libzip reads them. Reading starts from the manifest, holds each listed
 * entry against it, and deletes the extracted database if a later step fails.
 */
#include "data/safety/archive.h"

#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/clock.h"
#include "core/digest.h"
#include "core/random.h"
#include "data/safety/sqlite_file.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr int kFormatVersion = 1;
// 1 MiB. read_archive holds the whole manifest in memory, so it compares the stated size with this
// bound before it allocates the string.
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
constexpr std::size_t kReadChunk = 1 << 16;
// Deflate at a low level: the content is text and database pages that compress well at any
// level, and the higher levels cost several times the time for a few percent.
constexpr zip_uint32_t kCompressionLevel = 3;

// zip_discard drops an archive without writing it, so leaving write_archive by an exception
// produces no zip. After a successful zip_close the handle is already freed, and the pointer has
// to be released instead.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;
// libzip takes UTF-8 names on every platform.
std::string utf8(const fs::path& file) {
  // In C++20 u8string() returns char8_t characters, so the bytes are copied into a plain
  // std::string to be passed as char pointers.
  const std::u8string name = file.u8string();
  return std::string(name.begin(), name.end());
}

// Incremental hash with a hex result. hex() finishes the stream, so it is called once, after the
// last add().
class Sha256 {
 public:
  void add(const void* bytes, std::size_t size) { stream_.add(bytes, size); }
  std::string hex() {
    const core::Sha256Digest digest = stream_.finish();
    return core::to_hex(digest.data(), digest.size());
  }

 private:
  core::Sha256Stream stream_;
};

// Quotes an SQL identifier: a"b becomes "a""b". Table and column names cannot be bound as
// parameters, so each one put into a statement here passes through this.
std::string quoted_name(const std::string& name) {
  std::string text = "\"";
  for (char c : name) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

std::string real_text(double value) {
  char text[32];
  // 17 significant digits are enough to read back the same double. The text can be longer than the
  // JSON one for the same value: 0.1 gives 0.10000000000000001 here and 0.1 in data.json.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string hex_of(const unsigned char* bytes, int size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < size; ++i) {
    // High half of the byte first, then the low half, so the byte 10 becomes 0a and each byte
    // takes two characters.
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// A scratch file written once, hashed and counted as it goes.
class HashedFile {
 public:
  // path_ is declared before out_, so it is already set when out_ opens it. Swapping the two
  // members would open an empty path.
  explicit HashedFile(fs::path path)
      : path_(std::move(path)), out_(path_, std::ios::binary | std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write " + path_.string());
    buffer_.reserve(kWriteBuffer);
  }
  void add(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteBuffer) flush();
  }
  // Must be called before size() and hex(), because bytes still in the buffer are neither counted
  // nor hashed until flush() runs.
  void close() {
    flush();
    out_.close();
    // flush() does not look at the result of its writes. A failed write leaves the stream in a
    // failed state, so this one test after closing catches an error from any earlier piece.
    if (!out_)
      throw std::runtime_error("cannot write " + path_.string() + ": the disk may be full");
  }
  const fs::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }
  std::string hex() { return digest_.hex(); }

 private:
  static constexpr std::size_t kWriteBuffer = 1 << 20;
  void flush() {
    // Hash, size and file are fed from the same buffer, so the manifest describes the bytes handed
    // to the file without reading it again.
    digest_.add(buffer_.data(), buffer_.size());
    size_ += buffer_.size();
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  fs::path path_;
  std::ofstream out_;
  Sha256 digest_;
  std::uint64_t size_ = 0;
  std::string buffer_;
};

std::string json_text(std::string_view text) {
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
  // throw and end the export over one bad cell. The CSV file keeps the original bytes.
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::vector<std::string> column_names(sqlite3_stmt* statement) {
  std::vector<std::string> names;
  for (int column = 0; column < sqlite3_column_count(statement); ++column) {
    names.emplace_back(sqlite3_column_name(statement, column));
  }
  return names;
}

// One read of a table, rows in rowid order, written to its CSV file and to its array in the JSON
// document as they come; secret columns are left out of both. Returns the row count.
std::uint64_t dump_table(sqlite3* db, const std::string& table, HashedFile& csv,
                         HashedFile& json_out) {
  std::string select;
  sqlite3_stmt* probe = nullptr;
  // LIMIT 0 returns no rows; the statement is prepared only to learn the column names, so secret
  // ones can be dropped before the real query is built.
  std::string all = "SELECT * FROM " + quoted_name(table) + " LIMIT 0";
  if (sqlite3_prepare_v2(db, all.c_str(), -1, &probe, nullptr) != SQLITE_OK) {
    sqlite3_finalize(probe);
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  std::vector<std::string> names;
  for (const std::string& name : column_names(probe)) {
    if (!is_secret_column(name)) names.push_back(name);
  }
  sqlite3_finalize(probe);
  for (const std::string& name : names) select += (select.empty() ? "" : ", ") + quoted_name(name);
  // A table with only secret columns still selects NULL once per row, so the returned count stays
  // right. As names is then empty, each row becomes {} in the JSON and an empty line in the CSV.
  // ORDER BY rowid needs a table that has a rowid; if it has none, the prepare fails and the
  // export throws.
  std::string sql = "SELECT " + (select.empty() ? std::string("NULL") : select) + " FROM " +
                    quoted_name(table) + " ORDER BY rowid";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  std::vector<std::string> keys;  // "\"name\":"
  std::string line;
  for (std::size_t column = 0; column < names.size(); ++column) {
    if (column) line += ',';
    line += csv_field(names[column]);
    // The keys are escaped once here and reused for each row. Their order is that of names and of
    // the selected columns, so one index serves all three.
    keys.push_back(json_text(names[column]) + ":");
  }
  csv.add(line + "\r\n");
  json_out.add(json_text(table) + ":[");
  std::uint64_t rows = 0;
  std::string object;
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    line.clear();
    // The comma goes in front of each row but the first, so the array needs no trailing comma
    // removed when the rows run out.
    object.assign(rows ? ",{" : "{");
    for (std::size_t index = 0; index < names.size(); ++index) {
      const int column = static_cast<int>(index);
      if (index) {
        line += ',';
        object += ',';
      }
      object += keys[index];
      // The type is asked for each cell and not once per column, because SQLite lets the rows of
      // one column hold different types.
      switch (sqlite3_column_type(raw, column)) {
        case SQLITE_INTEGER: {
          // Numbers skip csv_text_cell, so the integer -5 stays -5 in the CSV, while the text "-5"
          // gets an apostrophe in front.
          std::string number = std::to_string(sqlite3_column_int64(raw, column));
          line += number;
          object += number;
          break;
        }
        case SQLITE_FLOAT: {
          const double value = sqlite3_column_double(raw, column);
          line += real_text(value);
          // JSON has no infinity, and the library writes null for a value that is not finite.
          object += json(value).dump();
          break;
        }
        case SQLITE_TEXT: {
          std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(raw, column)),
                                static_cast<std::size_t>(sqlite3_column_bytes(raw, column)));
          line += csv_text_cell(std::string(text));
          object += json_text(text);
          break;
        }
        case SQLITE_BLOB: {
          const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(raw, column));
          int size = sqlite3_column_bytes(raw, column);
          // The two bytes 10 and 255 become 0aff in the CSV and [10,255] in the JSON. For an empty
          // blob SQLite returns a null pointer with size 0, and neither loop touches the pointer.
          line += hex_of(bytes, size);
          object += '[';
          for (int i = 0; i < size; ++i) {
            if (i) object += ',';
            object += std::to_string(bytes[i]);
          }
          object += ']';
          break;
        }
        default:
          // NULL adds nothing to the CSV line, so there it looks the same as an empty text. Only
          // the JSON tells the two apart.
          object += "null";
      }
    }
    line += "\r\n";
    object += '}';
    csv.add(line);
    json_out.add(object);
    ++rows;
  }
  // The loop also ends on an error such as a damaged page. Without this test a table cut short
  // would be exported as if it were complete, with a matching row count.
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  json_out.add("]");
  return rows;
}

// The copy leaves the process: sessions stay behind. The hashes stay, so a restore signs in.
// Secure delete overwrites the cleared values in place instead of leaving them in free space.
void clear_session_tokens(const fs::path& copy) {
  SqliteFile db = SqliteFile::open_read_write(copy, false);
  auto run = [&](const std::string& sql) {
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db.get()));
    }
  };
  run("PRAGMA secure_delete = ON");
  for (const std::string& table : table_names(db.get())) {
    sqlite3_stmt* raw = nullptr;
    std::string all = "SELECT * FROM " + quoted_name(table) + " LIMIT 0";
    if (sqlite3_prepare_v2(db.get(), all.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
      sqlite3_finalize(raw);
      continue;  // a shadow table of the search index may not read this way; it holds no tokens
    }
    std::vector<std::string> names = column_names(raw);
    sqlite3_finalize(raw);
    for (const std::string& name : names) {
      // The hashes stay in the file so its accounts sign in (and recover) after a restore.
      if (is_secret_column(name) && name != "password_hash" && name != "recovery_code_hash") {
        // A secret column has to accept NULL, or this UPDATE fails and the export stops. WHERE
        // leaves rows that are already NULL unwritten.
        run("UPDATE " + quoted_name(table) + " SET " + quoted_name(name) + " = NULL WHERE " +
            quoted_name(name) + " IS NOT NULL");
      }
    }
  }
}

std::string file_sha256(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  Sha256 digest;
  std::vector<char> buffer(kReadChunk);
  // The last piece is usually shorter than the buffer, which makes read() fail although it
  // delivered bytes, hence the gcount() test. A file of 100000 bytes gives 65536, then 34464 with
  // a failed read, then 0, which ends the loop.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    digest.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  return digest.hex();
}

void add_entry(zip_t* archive, const std::string& name, zip_source_t* source) {
  zip_int64_t index =
      source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // A successful zip_file_add hands the source over to the archive, which frees it later. On
  // failure it still belongs to the caller and is freed here; zip_source_free accepts null.
  if (index < 0) {
    zip_source_free(source);
    throw std::runtime_error(std::string("cannot add ") + name + ": " + zip_strerror(archive));
  }
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                           kCompressionLevel);
}

// Adds the opening words and the final full stop, so reasons are passed without one. Since it does
// not return, callers go on to use the value they just tested.
[[noreturn]] void refuse(const std::string& reason) {
  throw std::runtime_error("The export cannot be imported: " + reason + ".");
}

// Streams one entry through SHA-256, optionally into `out`, never past `allowed` bytes (checked
// before each piece is written); returns {hash, size}.
std::pair<std::string, std::uint64_t> read_entry(zip_t* archive, zip_int64_t index,
                                                 std::ofstream* out, std::uint64_t allowed,
                                                 const std::string& name) {
  ZipFilePtr file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) refuse(std::string("a file in it cannot be read (") + zip_strerror(archive) + ")");
  Sha256 digest;
  std::uint64_t size = 0;
  std::vector<char> buffer(kReadChunk);
  zip_int64_t got;
  while ((got = zip_fread(file.get(), buffer.data(), buffer.size())) > 0) {
    size += static_cast<std::uint64_t>(got);
    // Checked before the piece is hashed or written, so the output file does not grow past the
    // bound. At most one buffer of 64 KiB is unpacked beyond it.
    if (size > allowed) refuse(name + " unpacks to more than an export can hold");
    digest.add(buffer.data(), static_cast<std::size_t>(got));
    if (out) out->write(buffer.data(), got);
  }
  // zip_fread returns 0 at the end and a negative number on an error, including a CRC mismatch, so
  // the loop's exit alone does not mean success.
  if (got < 0) refuse("a file in it is damaged");
  // The flush brings write errors to light and puts the whole file in place before it is opened as
  // a database.
  if (out && !out->flush())
    throw std::runtime_error("cannot unpack the export: the disk may be full");
  return {digest.hex(), size};
}

}  // namespace

std::string csv_field(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string text = "\"";
  for (char c : value) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

std::string csv_text_cell(const std::string& value) {
  // The same rule as the expenses export in the interface (expenses-csv.ts).
  if (!value.empty() &&
      std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos) {
    // The apostrophe is added before quoting so that it lands inside the quotes: =A1,B1 becomes
    // "'=A1,B1".
    return csv_field("'" + value);
  }
  return csv_field(value);
}

bool is_secret_column(const std::string& name) {
  // Used in two ways: dump_table leaves these columns out, and clear_session_tokens sets them to
  // NULL except for the two hashes needed to sign in and recover. A new column with a matching
  // name is thus covered by both. "token" needs its own test because it does not end in "_token".
  return name == "password_hash" || name == "recovery_code_hash" || name == "token" ||
         name.ends_with("_token") || name.ends_with("_hash");
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.add(bytes.data(), bytes.size());
  return digest.hex();
}

ordered_json write_archive(sqlite3* source, const fs::path& archive, const fs::path& scratch,
                           const std::string& app_version) {
  // Random part of the scratch names, so exports that share a scratch folder do not overwrite each
  // other's files.
  const std::string stamp = core::random_hex(8);
  fs::path copy = scratch / ("export-" + stamp + ".db");
  fs::path partial = archive;
  partial += ".partial";
  std::vector<fs::path> texts;  // scratch files of the CSV and JSON entries, alive until close
  struct Cleanup {
    fs::path copy, partial;
    // A reference, because the list is still empty when the guard is made. Names added later are
    // seen by the destructor too.
    std::vector<fs::path>& texts;
    ~Cleanup() {
      std::error_code ignored;
      // Reading the copy may leave SQLite's companions beside it.
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::remove(fs::path(copy) += suffix, ignored);
      }
      for (const fs::path& text : texts) fs::remove(text, ignored);
      fs::remove(partial, ignored);
    }
  } cleanup{copy, partial, texts};

  copy_database_to(source, copy);
  clear_session_tokens(copy);
  ordered_json manifest = {{"format", kArchiveFormat},
                           {"formatVersion", kFormatVersion},
                           {"application", "Ploverly Farm Management"},
                           {"applicationVersion", app_version},
                           {"createdAt", core::now_iso()}};
  ordered_json files = ordered_json::object();
  ordered_json counts = ordered_json::object();
  std::vector<std::pair<std::string, fs::path>> entries;  // name, scratch file
  {
    SqliteFile db = SqliteFile::open_read_only(copy);
    manifest["schemaVersions"] = applied_versions(db.get());
    // The name is listed before the file is opened, so it is also removed when opening or writing
    // fails.
    texts.push_back(scratch / ("export-" + stamp + ".json"));
    HashedFile document(texts.back());
    document.add("{\"tables\":{");
    const std::vector<std::string> tables = table_names(db.get());
    for (std::size_t index = 0; index < tables.size(); ++index) {
      const std::string& table = tables[index];
      // Scratch files are numbered, so a table name with unusual characters does not become part
      // of a path on disk; it appears only in the entry's name.
      texts.push_back(scratch / ("export-" + stamp + "-" + std::to_string(index) + ".csv"));
      HashedFile csv(texts.back());
      if (index) document.add(",");
      counts[table] = dump_table(db.get(), table, csv, document);
      // Closing comes before hex() and size() on the next lines, which would otherwise miss the
      // buffered tail.
      csv.close();
      const std::string name = "csv/" + table + ".csv";
      files[name] = {{"sha256", csv.hex()}, {"size", csv.size()}};
      entries.emplace_back(name, csv.path());
    }
    document.add("}}");
    document.close();
    files["data.json"] = {{"sha256", document.hex()}, {"size", document.size()}};
    entries.emplace_back("data.json", document.path());
  }
  ordered_json listed = ordered_json::object();
  // Taken after the tokens were cleared, so it matches the bytes that go into the zip. The
  // database is put into a fresh object first, which keeps insertion order and so lists it ahead
  // of the other files.
  listed[kArchiveDatabase] = {{"sha256", file_sha256(copy)}, {"size", fs::file_size(copy)}};
  for (auto& [name, entry] : files.items()) listed[name] = std::move(entry);
  manifest["tables"] = std::move(counts);
  manifest["files"] = std::move(listed);
  const std::string manifest_text = manifest.dump(2);

  std::error_code ignored;
  // ZIP_EXCL makes zip_open fail if the file exists, so a leftover from an interrupted export has
  // to go first.
  fs::remove(partial, ignored);
  int error = 0;
  ZipPtr zip(zip_open(utf8(partial).c_str(), ZIP_CREATE | ZIP_EXCL, &error));
  if (!zip) throw std::runtime_error("cannot create " + partial.string());
  add_entry(zip.get(), kArchiveManifest,
            zip_source_buffer(zip.get(), manifest_text.data(), manifest_text.size(), 0));
  add_entry(zip.get(), kArchiveDatabase, zip_source_file(zip.get(), utf8(copy).c_str(), 0, -1));
  for (const auto& [name, file] : entries) {
    add_entry(zip.get(), name, zip_source_file(zip.get(), utf8(file).c_str(), 0, -1));
  }
  // All entries are read, compressed and written here. If it fails, the handle remains valid for
  // the error text, and ZipPtr then discards it.
  if (zip_close(zip.get()) != 0) {
    throw std::runtime_error(std::string("cannot write the export: ") + zip_strerror(zip.get()));
  }
  zip.release();
  // Permissions are set before the rename, so the archive does not appear under its final name
  // with wider ones.
  make_private(partial);
  fs::rename(partial, archive);
  return manifest;
}

json read_archive(const fs::path& archive, const fs::path& database_out,
                  const std::vector<bridge::Migration>& migrations, const ArchiveLimits& limits) {
  std::error_code ignored;
  int error = 0;
  ZipPtr zip(zip_open(utf8(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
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
  // With exceptions turned off, a parse error gives a discarded value, which is not an object and
  // is refused by the next test. That test must come first, as value() throws on anything but an
  // object.
  json manifest = json::parse(manifest_text, nullptr, false);
  if (!manifest.is_object() || manifest.value("format", json()) != kArchiveFormat ||
      !manifest.contains("files") || !manifest["files"].is_object() ||
      !manifest.contains("tables") || !manifest["tables"].is_object()) {
    refuse("its manifest is not a Ploverly export manifest");
  }
  const json& files = manifest["files"];
  if (!files.contains(kArchiveDatabase)) refuse("it holds no database");

  try {
    std::uint64_t total = 0;
    // The manifest drives the loop: each file it lists is located and compared, while an entry it
    // does not list is not read.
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
        // Done after the file exists but before read_entry writes the first byte of content into
        // it.
        make_private(database_out);
        if (!out) throw std::runtime_error("cannot write " + database_out.string());
      }
      zip_stat_t entry;
      // Stays 0 when the compressed size is not known, which puts the entry under the floor bound
      // below.
      std::uint64_t packed = 0;
      if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), 0, &entry) == 0 &&
          (entry.valid & ZIP_STAT_COMP_SIZE)) {
        packed = entry.comp_size;
      }
      // Each entry may use at most what is left of the total, so total never exceeds total_bytes
      // and this subtraction cannot wrap around.
      std::uint64_t allowed = std::min(limits.entry_bytes, limits.total_bytes - total);
      // With the default limits the floor applies below 167772 packed bytes: an entry of 100000
      // may unpack to 16 MiB, and one of 1000000 to 100000000 bytes. Dividing allowed, and not
      // multiplying packed first, keeps the product from overflowing.
      if (packed < limits.ratio_floor_bytes / limits.ratio) {
        allowed = std::min(allowed, limits.ratio_floor_bytes);
      } else if (packed < allowed / limits.ratio) {
        allowed = packed * limits.ratio;
      }
      auto [hash, size] =
          read_entry(zip.get(), index, out.is_open() ? &out : nullptr, allowed, name);
      total += size;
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
      // Starts at -1 so that a table that is missing or cannot be counted is not taken for an
      // empty one with 0 rows.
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
    // The stream and the database connection are locals of the try block, so both are already
    // closed when the file is removed.
    fs::remove(database_out, ignored);
    throw;
  }
  return manifest;
}

}  // namespace data
