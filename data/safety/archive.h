// Export archives: one zip file holding a consistent copy of the database ("acrewise.db", every
// session token cleared), one CSV file per table ("csv/<table>.csv": UTF-8, header row, RFC 4180
// quoting, CRLF lines, formula-like text made inert), one compact JSON document of every table
// ("data.json": {"tables": {<table>: [rows]}}) and "manifest.json" (application and version,
// schema versions applied, row counts, SHA-256 and size of each file). The CSV and JSON files
// leave out session tokens and password hashes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/migration.h"

struct sqlite3;

namespace data {

inline constexpr char kArchiveDatabase[] = "acrewise.db";
inline constexpr char kArchiveManifest[] = "manifest.json";
inline constexpr char kArchiveFormat[] = "ploverly-export";

// Writes the archive of the database `source` (copied first through the backup API, so writers
// may go on) to `archive` (mode 0600), via a ".partial" file renamed at the end. `scratch` is a
// folder for the temporary copy. Returns the manifest.
nlohmann::ordered_json write_archive(sqlite3* source, const std::filesystem::path& archive,
                                     const std::filesystem::path& scratch,
                                     const std::string& app_version);

// Checks an archive: readable zip, a manifest of this format, every listed file present with its
// size and SHA-256, the database among them; extracts the database to `database_out`, checks it
// (integrity, migration records, the manifest's row counts). Throws "The export cannot be
// imported: <reason>." and leaves nothing at `database_out` on any failure.
// Entries are inflated with these bounds, checked as the bytes come, so a small archive cannot
// fill the disk: an entry past `entry_bytes` or past `ratio` times its compressed size (once it
// is over `ratio_floor_bytes`), or all entries together past `total_bytes`, is refused.
struct ArchiveLimits {
  std::uint64_t entry_bytes = 4ULL << 30;
  std::uint64_t total_bytes = 12ULL << 30;
  std::uint64_t ratio = 100;
  std::uint64_t ratio_floor_bytes = 16ULL << 20;
};

nlohmann::json read_archive(const std::filesystem::path& archive,
                            const std::filesystem::path& database_out,
                            const std::vector<bridge::Migration>& migrations,
                            const ArchiveLimits& limits = {});

// "ab", "a,b" -> "\"a,b\"", quotes doubled, as RFC 4180 asks.
std::string csv_field(const std::string& value);

// A text cell for a spreadsheet: text that starts like a formula (=, +, -, @, tab, CR) gets a
// leading apostrophe so it stays text, as the expenses export does; then csv_field.
std::string csv_text_cell(const std::string& value);

// Columns the CSV and JSON files leave out: session tokens, password and recovery-code hashes
// (any column ending in _hash).
bool is_secret_column(const std::string& name);

// Lowercase hex SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

}  // namespace data
